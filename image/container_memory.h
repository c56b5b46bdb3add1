// The memory a container grants the process, from the control groups the
// system files under /proc/self/cgroup: version 2's memory.max of the group
// and of every group above it, or version 1's memory.limit_in_bytes of the
// memory controller's group. In a container this, not the machine's memory,
// is what a decode may count on: beyond it the system kills the process
// instead of letting a load fail. Plain text handling, so it is tested on
// made-up files; the reading of the real ones is ContainerMemoryBytes.
#pragma once

#include <functional>
#include <optional>
#include <string>

// Reads the file at a path; nothing when it cannot be read.
using TextFileReader = std::function<std::optional<std::string>(const std::string& path)>;

// The smallest limit the groups named in proc_self_cgroup (the text of
// /proc/self/cgroup) set, their files read through read under cgroup_root
// (normally /sys/fs/cgroup); 0 when none is set ("max", or version 1's
// unlimited figure) or nothing can be read.
long long ContainerMemoryLimit(const std::string& proc_self_cgroup, const std::string& cgroup_root,
                               const TextFileReader& read);

// ContainerMemoryLimit of this process, 0 when there is none (or on a system
// without control groups). The environment variable C2L_CGROUP_ROOT, when set,
// names a folder standing for "/" (holding proc/self/cgroup and sys/fs/cgroup),
// so a test can make up a container.
long long ContainerMemoryBytes();
