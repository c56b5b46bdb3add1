// The refusals cube2latlon-convert makes before it reads or writes anything
// (the system's checks in convert_checks_*.cpp, the sentences in
// convert_checks.cpp):
// an OUTPUT that is INPUT itself, PNG bytes bound for a terminal, and a folder
// that cannot take OUTPUT. Each is one line without the program's name, or ""
// when the names are fine.
#pragma once

#include <string>

// Whether output names the same regular file as input (the same device and
// inode, or volume and file index, however it is spelled: another path, a
// symbolic link, a hard link; "-" stands for the file behind standard input or
// output). A device or pipe on both sides loses nothing and is not the same.
bool IsSameFile(const std::string& input, const std::string& output);

// The refusal of an OUTPUT that is INPUT itself (IsSameFile): the result would
// replace the input. The line names the two as input_said and output_said say
// (the names, or "standard input" and "standard output" for "-", when empty),
// so a pattern of six face files can say which of its files it is.
std::string SameFileRefusal(const std::string& input, const std::string& output,
                            const std::string& input_said = "",
                            const std::string& output_said = "");

// OUTPUT is "-" and standard output is a terminal, which PNG bytes would garble.
std::string TerminalOutputRefusal(const std::string& output);

// The folder a file is written into: what OUTPUT names before its last slash,
// or "." for a bare name.
std::string FolderOf(const std::string& output);

// Why nothing can be written into folder, one line naming it, or "": it does
// not exist, is not a folder, or (where the system says so up front) cannot
// be written to. Looked at before INPUT is opened, so a long job does not end
// in a save that was never going to work.
std::string FolderRefusal(const std::string& folder);
