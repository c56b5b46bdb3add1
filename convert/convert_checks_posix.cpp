// The same-file and terminal checks of the converter, on what the system says
// about the names (stat) and the standard streams (fstat, isatty).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "convert/convert_checks.h"
#include "convert/convert_options.h"
#include "image/stream.h"

namespace {

// What name refers to: the file behind a standard stream for "-", else the
// file the name leads to (symbolic links followed, as the open will). False
// when there is no such file yet, or it cannot be looked at.
bool Identify(const std::string& name, int standard_stream, struct stat& info) {
    if (name == kStandardStreamName) {
        return fstat(standard_stream, &info) == 0;
    }
    return stat(FileNameFromUrl(name).c_str(), &info) == 0;
}

}  // namespace

bool IsSameFile(const std::string& input, const std::string& output) {
    struct stat in, out;
    return Identify(input, STDIN_FILENO, in) && Identify(output, STDOUT_FILENO, out) &&
           S_ISREG(in.st_mode) && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

std::string TerminalOutputRefusal(const std::string& output) {
    if (output != kStandardStreamName || isatty(STDOUT_FILENO) == 0) {
        return "";
    }
    return "standard output is a terminal, which PNG bytes would garble; name an OUTPUT "
           "file or redirect standard output (> panorama.png)";
}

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
        const int error = errno;
        return error == ENOENT || error == ENOTDIR
                   ? "the folder " + folder + " does not exist"
                   : "the folder " + folder + " cannot be looked at (" + std::strerror(error) + ")";
    }
    if (!S_ISDIR(info.st_mode)) {
        return folder + " is not a folder";
    }
    if (access(FileNameFromUrl(folder).c_str(), W_OK | X_OK) != 0) {
        return "the folder " + folder + " cannot be written to (" + std::strerror(errno) + ")";
    }
    return "";
}
