// The duplicate is close-on-exec, as every descriptor the converter opens.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "convert/standard_output_copy.h"

std::FILE* OpenStandardOutputCopy() {
    const int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}
