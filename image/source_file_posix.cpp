// Opening a source file on Linux: without waiting (a pipe would otherwise block
// until a writer appears), and refusing anything that is not a regular file
// before a byte is read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "image/source_file.h"

namespace {

// Names the kind of file for the kNotAFile reason: a directory gives "is a directory, not an image
// file", and character and block devices alike read as "a device".
std::string NotAnImageFile(mode_t mode) {
    const char* what = S_ISDIR(mode)                    ? "a directory"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISFIFO(mode)                 ? "a pipe"
                       : S_ISSOCK(mode)                 ? "a socket"
                                                        : "a special file";
    return std::string("is ") + what + ", not an image file";
}

LoadFailure CannotOpen(int error) {
    return {LoadFailure::kCannotOpen, std::string("cannot open (") + std::strerror(error) + ")"};
}

}  // namespace

std::unique_ptr<TCStream> OpenSourceFile(const std::string& url, LoadFailure& failure) {
    // O_NONBLOCK makes opening a pipe that has no writer return at once instead of waiting;
    // O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = open(FileNameFromUrl(url).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failure = CannotOpen(errno);
        return nullptr;
    }
    struct stat info;
    // Asked of the open descriptor, not the name, so the kind checked is that of the very file the
    // stream reads.
    if (fstat(fd, &info) != 0) {
        failure = CannotOpen(errno);
        close(fd);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        failure = {LoadFailure::kNotAFile, NotAnImageFile(info.st_mode)};
        close(fd);
        return nullptr;
    }
    // Blocking again now that the file is known to be regular, so stdio reads wait as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Once fdopen succeeds the FILE owns fd, so fclose, not close, releases it.
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        failure = CannotOpen(errno);
        close(fd);
        return nullptr;
    }
    try {
        return std::make_unique<TCStream>(file);
    } catch (...) {
        std::fclose(file);
        throw;
    }
}
