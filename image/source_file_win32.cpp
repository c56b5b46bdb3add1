// Opening a source file on Windows: the file's kind is asked first (a folder
// cannot be opened as a stream there at all), then the stream is checked to be
// on a disk file, not a console, a pipe or a device such as NUL.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "image/source_file.h"

namespace {

LoadFailure CannotOpen(int error) {
    return {LoadFailure::kCannotOpen, std::string("cannot open (") + std::strerror(error) + ")"};
}

LoadFailure NotAnImageFile(unsigned short mode) {
    const char* what = (mode & _S_IFMT) == _S_IFDIR   ? "a directory"
                       : (mode & _S_IFMT) == _S_IFCHR ? "a device"
                       : (mode & _S_IFMT) == _S_IFIFO ? "a pipe"
                                                      : "a special file";
    return {LoadFailure::kNotAFile, std::string("is ") + what + ", not an image file"};
}

}  // namespace

std::unique_ptr<TCStream> OpenSourceFile(const std::string& url, LoadFailure& failure) {
    const std::string name = FileNameFromUrl(url);
    struct _stat64 info;
    if (_stat64(name.c_str(), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFDIR) {
        failure = NotAnImageFile(info.st_mode);
        return nullptr;
    }
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        failure = CannotOpen(errno);
        return nullptr;
    }
    if (_fstat64(_fileno(file), &info) != 0) {
        failure = CannotOpen(errno);
        std::fclose(file);
        return nullptr;
    }
    if ((info.st_mode & _S_IFMT) != _S_IFREG) {
        failure = NotAnImageFile(info.st_mode);
        std::fclose(file);
        return nullptr;
    }
    try {
        return std::make_unique<TCStream>(file);
    } catch (...) {
        std::fclose(file);
        throw;
    }
}
