// The refusals cube2latlon-convert makes before it reads or writes anything:
// an OUTPUT that is INPUT itself, and PNG bytes bound for a terminal. Each is one
// line without the program's name, or "" when the names are fine.
#pragma once

#include <string>

// OUTPUT names the same regular file as INPUT (the same device and inode,
// however it is spelled: another path, a symbolic link, a hard link; "-" stands
// for the file behind standard input or output): the panorama would replace the
// cross. A device or pipe on both sides loses nothing and is not refused.
std::string SameFileRefusal(const std::string& input, const std::string& output);

// OUTPUT is "-" and standard output is a terminal, which PNG bytes would garble.
std::string TerminalOutputRefusal(const std::string& output);
