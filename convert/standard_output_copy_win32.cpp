// Standard output is switched to binary mode first: the C runtime would turn
// every LF byte of the file into CR LF.
#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "convert/standard_output_copy.h"

std::FILE* OpenStandardOutputCopy() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
    const int fd = _dup(_fileno(stdout));
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        _close(fd);
        errno = error;
    }
    return file;
}
