// Standard input and output on Windows: both switched to binary mode first (the
// C runtime would otherwise turn CR LF into LF on input and LF into CR LF on
// output, and stop reading at a Ctrl+Z), then read in full and written through a
// duplicate of descriptor 1, as on Linux.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/standard_streams.h"
#include "image/png_writer.h"
#include "image/stream.h"

namespace {

constexpr unsigned kReadPieceBytes = 1 << 20;

// All of standard input in bytes, or false with failure set.
bool ReadAllOfStandardInput(std::string& bytes, LoadFailure& failure) {
    _setmode(_fileno(stdin), _O_BINARY);
    struct _stat64 info;
    if (_fstat64(_fileno(stdin), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG &&
        info.st_size > 0 &&
        static_cast<unsigned long long>(info.st_size) <= MaxStandardInputBytes()) {
        bytes.reserve(static_cast<size_t>(info.st_size) + kReadPieceBytes);
    }
    for (;;) {
        const size_t used = bytes.size();
        if (used > MaxStandardInputBytes()) {
            failure = {LoadFailure::kTooLarge, "image too large (more than " +
                                                   std::to_string(MaxStandardInputBytes() >> 20) +
                                                   " MiB of data)"};
            return false;
        }
        bytes.resize(used + kReadPieceBytes);
        const int got = _read(_fileno(stdin), bytes.data() + used, kReadPieceBytes);
        if (got < 0) {
            const int error = errno;
            failure = {LoadFailure::kCannotOpen,
                       std::string("cannot read (") + std::strerror(error) + ")"};
            return false;
        }
        bytes.resize(used + static_cast<size_t>(got));
        if (got == 0) {
            return true;
        }
    }
}

}  // namespace

bool ReadStandardInput(std::string& bytes, LoadFailure& failure) {
    failure = {};
    try {
        return ReadAllOfStandardInput(bytes, failure);
    } catch (const std::bad_alloc&) {
        failure = {LoadFailure::kTooLarge, "image too large (out of memory)"};
        return false;
    }
}

PixmapRef LoadPixmapFromStandardInput(LoadFailure& failure) {
    std::string bytes;
    if (!ReadStandardInput(bytes, failure)) {
        return nullptr;
    }
    TMemoryStream stream(std::move(bytes));
    return LoadPixmapFromStream(stream, &failure);
}

bool SavePixmapAsPngToStandardOutput(const TPixmap& pixmap, int compression, SaveFailure& failure,
                                     PngRowFeed* feed) {
    failure = {};
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
    const int fd = _dup(_fileno(stdout));
    if (fd < 0) {
        failure = {SaveFailure::kCannotOpen, errno};
        return false;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        failure = {SaveFailure::kCannotOpen, errno};
        _close(fd);
        return false;
    }
    TCStream stream(file);
    if (SavePixmapAsPngToStream(pixmap, stream, compression, &failure, feed) == 0) {
        return false;
    }
    if (!stream.Flush() || !stream.Close()) {
        failure = {SaveFailure::kWriteFailed, errno};
        return false;
    }
    return true;
}
