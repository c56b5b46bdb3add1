// The checks on where a conversion writes, made before anything is read, for
// every front end alike (the converter, the library's ConvertFile and with it
// the Python module): an output that is one of the inputs itself, and a folder
// that cannot take the output. Each refusal is one line, or "" when the names
// are fine. The system's calls are in output_checks_posix.cpp (stat, access)
// and output_checks_win32.cpp (the file index, the attributes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Which file a name leads to, however it is spelled (another path, a symbolic
// link, a hard link): the device and inode on POSIX, the volume's serial
// number and the file index on Windows.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool regular = false;  // a file of bytes, not a device, pipe or folder
};

// The file path leads to (symbolic links followed, as an open follows them);
// nothing when there is no such file yet or it cannot be looked at.
std::optional<FileIdentity> IdentityOfPath(const std::string& path);

// output is the same regular file as input: the one sentence every front end
// gives, naming both as the caller spells them. "" when either is unknown, the
// input is no regular file (a device or pipe on both sides loses nothing) or
// they are two files.
std::string SameFileRefusal(const std::string& input_name, const std::optional<FileIdentity>& input,
                            const std::string& output_name,
                            const std::optional<FileIdentity>& output);

// The same for every pair of inputs and outputs named by paths (six face files
// on either side are six names): the first pair that is one file.
std::string SameFileRefusal(const std::vector<std::string>& inputs,
                            const std::vector<std::string>& outputs);

// The folder a file is written into: what output names before its last
// separator, or "." for a bare name.
std::string FolderOf(const std::string& output);

// Why nothing can be written into folder, one line naming it, or "": it does
// not exist, is not a folder, or (where the system says so up front) cannot
// be written to.
std::string FolderRefusal(const std::string& folder);
