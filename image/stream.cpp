// TCStream over a C library FILE, TMemoryView and TMemoryStream over bytes in
// memory, the stream helpers that raise on short transfers, and the
// url-to-file-name rule used by every open.
#include "image/stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "base/error.h"

namespace {

// The decoders and the PNG writer move data in pieces of 4 to 8192 bytes; a
// 64 KiB buffer turns those into few system calls.
constexpr size_t kStreamBufferBytes = 64 * 1024;

}  // namespace

void ReadFully(TStream& stream, void* buffer, size_t size) {
    if (stream.Read(buffer, size) != size) {
        throw TStreamError("Error reading from stream");
    }
}

void WriteFully(TStream& stream, const void* buffer, size_t size) {
    if (stream.Write(buffer, size) != size) {
        throw TStreamError("Error writing to stream");
    }
}

TCStream::TCStream(std::FILE* file)
    : file_(file), buffer_(new (std::nothrow) char[kStreamBufferBytes]) {
    // Only valid before the first transfer, which is why the stream takes the
    // file straight from the open. Without the memory, stdio's own buffer serves.
    if (buffer_ != nullptr) {
        std::setvbuf(file_, buffer_.get(), _IOFBF, kStreamBufferBytes);
    }
}

TCStream::~TCStream() { Close(); }

bool TCStream::Close() {
    if (file_ == nullptr) {
        return true;
    }
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed;
}

size_t TCStream::Read(void* buffer, size_t size) {
    errno = 0;
    const size_t got = std::fread(buffer, 1, size, file_);
    if (got < size && std::ferror(file_) && read_error_ == 0) {
        read_error_ = errno != 0 ? errno : EIO;
    }
    return got;
}

int TCStream::ReadError() { return read_error_; }

size_t TCStream::Write(const void* buffer, size_t size) {
    return std::fwrite(buffer, 1, size, file_);
}

long TCStream::Position() { return std::ftell(file_); }

bool TCStream::Seek(long position) { return std::fseek(file_, position, SEEK_SET) == 0; }

bool TCStream::Flush() { return std::fflush(file_) == 0; }

long TCStream::Size() {
    struct stat info;
    if (fstat(fileno(file_), &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    return static_cast<long>(info.st_size);
}

TMemoryView::TMemoryView(const void* bytes, size_t size)
    : bytes_(static_cast<const char*>(bytes)), size_(size) {}

size_t TMemoryView::Read(void* buffer, size_t size) {
    const size_t count = std::min(size, size_ - position_);
    if (count > 0) {
        std::memcpy(buffer, bytes_ + position_, count);
        position_ += count;
    }
    return count;
}

size_t TMemoryView::Write(const void*, size_t) { return 0; }

long TMemoryView::Position() { return static_cast<long>(position_); }

bool TMemoryView::Seek(long position) {
    if (position < 0 || static_cast<unsigned long>(position) > size_) {
        return false;
    }
    position_ = static_cast<size_t>(position);
    return true;
}

bool TMemoryView::Flush() { return true; }

long TMemoryView::Size() { return static_cast<long>(size_); }

TMemoryStream::TMemoryStream(std::string bytes)
    : TMemoryStreamBytes{std::move(bytes)},
      TMemoryView(TMemoryStreamBytes::bytes.data(), TMemoryStreamBytes::bytes.size()) {}

std::string FileNameFromUrl(const std::string& url, PathRules rules) {
    std::string name = url;
    if (rules == PathRules::kWindows) {
        std::replace(name.begin(), name.end(), '\\', '/');
    }
    return name;
}

std::unique_ptr<TCStream> OpenCStream(const std::string& url, const char* mode) {
    std::FILE* file = std::fopen(FileNameFromUrl(url).c_str(), mode);
    if (file == nullptr) {
        return nullptr;
    }
    return std::make_unique<TCStream>(file);
}
