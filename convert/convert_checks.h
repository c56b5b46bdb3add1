// The refusals cube2latlon-convert makes before it reads or writes anything
// (the standard streams' identities in convert_checks_*.cpp, the names put to
// the engine's check in convert_checks.cpp): an OUTPUT that is INPUT itself,
// PNG bytes bound for a terminal. Each is one line without the program's name,
// or "" when the names are fine. The identity of a file, the sentence of the
// same file and the folder that cannot take OUTPUT are the engine's
// (engine/output_checks.h), as every front end says them.
#pragma once

#include <optional>
#include <string>

#include "engine/output_checks.h"

// The file name refers to: the file behind standard input (input_side) or
// output for "-", else the file the name leads to (the engine's identity).
std::optional<FileIdentity> IdentityOfName(const std::string& name, bool input_side);

// The refusal of an OUTPUT that names the same regular file as INPUT (however
// it is spelled: another path, a symbolic link, a hard link; "-" stands for the
// file behind standard input or output): the result would replace the input.
// A device or pipe on both sides loses nothing and is not refused. The line names the two as
// input_said and output_said say (the names, or "standard input" and "standard output" for "-",
// when empty), so a pattern of six face files can say which of its files it is.
std::string SameFileRefusal(const std::string& input, const std::string& output,
                            const std::string& input_said = "",
                            const std::string& output_said = "");

// OUTPUT is "-" and standard output is a terminal, which PNG bytes would garble.
std::string TerminalOutputRefusal(const std::string& output);
