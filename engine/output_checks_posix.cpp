// The output checks on POSIX: a file is known by its device and inode (stat),
// a folder's fitness by stat and access.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/output_checks.h"
#include "image/stream.h"

// stat follows symbolic links, so a link and the file it leads to give the same device and inode.
// Any failure, such as no file yet or no permission to look, gives nothing, and SameFileRefusal
// then refuses nothing.
std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
    struct stat info;
    if (stat(FileNameFromUrl(path).c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                        S_ISREG(info.st_mode)};
}

// "out/a.png" gives "out", "a.png" gives ".", and "/a.png" gives "/", since cutting at the leading
// slash would leave an empty name.
std::string FolderOf(const std::string& output) {
    const size_t slash = output.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : output.substr(0, slash);
}

std::string FolderRefusal(const std::string& folder) {
    struct stat info;
    if (stat(FileNameFromUrl(folder).c_str(), &info) != 0) {
        // errno is copied first because building the strings below may allocate, and allocation
        // can change it.
        const int error = errno;
        // ENOTDIR means some part of the path is not a folder, so it is reported as missing too.
        return error == ENOENT || error == ENOTDIR
                   ? "the folder " + folder + " does not exist"
                   : "the folder " + folder + " cannot be looked at (" + std::strerror(error) + ")";
    }
    if (!S_ISDIR(info.st_mode)) {
        return folder + " is not a folder";
    }
    // A new entry in a folder needs both write and search permission on it.
    if (access(FileNameFromUrl(folder).c_str(), W_OK | X_OK) != 0) {
        return "the folder " + folder + " cannot be written to (" + std::strerror(errno) + ")";
    }
    return "";
}
