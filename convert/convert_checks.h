// The refusals cube2latlon-convert makes before it reads or writes anything:
// an OUTPUT that is INPUT itself, PNG bytes bound for a terminal, and a folder
// that cannot take OUTPUT. Each is one line without the program's name, or ""
// when the names are fine.
#pragma once

#include <string>

// OUTPUT names the same regular file as INPUT (the same device and inode,
// however it is spelled: another path, a symbolic link, a hard link; "-" stands
// for the file behind standard input or output): the panorama would replace the
// cross. A device or pipe on both sides loses nothing and is not refused.
std::string SameFileRefusal(const std::string& input, const std::string& output);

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
