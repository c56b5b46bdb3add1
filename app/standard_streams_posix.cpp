// Reading all of standard input into memory (sized up front when it is a
// regular file) and encoding the panorama onto a duplicate of standard output,
// so closing the stream reports the last write without touching descriptor 1.
#include "app/standard_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "image/png_writer.h"
#include "image/stream.h"

namespace {

// Each read asks for up to this much, and the buffer grows by the same step before every read.
constexpr size_t kReadPieceBytes = 1 << 20;

// All of standard input in bytes, or false with failure set.
bool ReadAllOfStandardInput(std::string& bytes, LoadFailure& failure) {
    // A regular file of known size within the cap gets room for its size plus one piece up front:
    // for a 3 MiB file, 4 MiB is reserved, so the three full reads and the last zero-byte read all
    // fit without reallocating.
    struct stat info;
    if (fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        static_cast<unsigned long long>(info.st_size) <= MaxStandardInputBytes()) {
        bytes.reserve(static_cast<size_t>(info.st_size) + kReadPieceBytes);
    }
    for (;;) {
        const size_t used = bytes.size();
        // The cap is checked before each read, so the buffer never holds more than the cap plus
        // one piece.
        if (used > MaxStandardInputBytes()) {
            failure = {LoadFailure::kTooLarge, "image too large (more than " +
                                                   std::to_string(MaxStandardInputBytes() >> 20) +
                                                   " MiB of data)"};
            return false;
        }
        bytes.resize(used + kReadPieceBytes);
        const ssize_t got = read(STDIN_FILENO, bytes.data() + used, kReadPieceBytes);
        // A read cut short by a signal drops the grown tail and tries again.
        if (got < 0 && errno == EINTR) {
            bytes.resize(used);
            continue;
        }
        if (got < 0) {
            const int error = errno;
            failure = {LoadFailure::kCannotOpen,
                       std::string("cannot read (") + std::strerror(error) + ")"};
            return false;
        }
        // The buffer is trimmed to the bytes actually read; zero bytes means the end of input.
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
    // A close-on-exec duplicate lets the stream's close report the last write's error while
    // descriptor 1 stays open.
    const int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        failure = {SaveFailure::kCannotOpen, errno};
        return false;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        failure = {SaveFailure::kCannotOpen, errno};
        // No stream owns the duplicate here, so it is closed by hand.
        close(fd);
        return false;
    }
    TCStream stream(file);
    // On zero the encoder has already filled in failure.
    if (SavePixmapAsPngToStream(pixmap, stream, compression, &failure, feed) == 0) {
        return false;
    }
    // Flushing and closing surface write errors held back by buffering, such as a full disk.
    if (!stream.Flush() || !stream.Close()) {
        failure = {SaveFailure::kWriteFailed, errno};
        return false;
    }
    return true;
}
