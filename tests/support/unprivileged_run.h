// Runs a piece of a test as an ordinary user. Permission bits do not stop root,
// and CI runs the tests as root, so a test of a refused read or write runs that
// step in a forked child which, when the test is root, first gives up every
// privilege: no supplementary groups, then the group and user "nobody" (65534).
// The files the step touches must be reachable by that user (a scratch folder
// is mode 0700: open it up, or hand it over, before the run).
#pragma once

#include <functional>
#include <optional>
#include <string>

// The uid and gid the child takes when the test runs as root.
constexpr unsigned kUnprivilegedId = 65534;

// Runs step in a child process (dropped to kUnprivilegedId when root) and
// returns the text it returned, passed back through a pipe; nullopt when the
// child could not drop its privileges or did not end normally.
std::optional<std::string> RunUnprivileged(const std::function<std::string()>& step);
