// TStream: the byte stream the decoders read from and the PNG writer writes to.
// TCStream is the kind of stream files use: a C library file with a large
// buffer of its own, so the decoders' small reads and writes stay cheap.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "base/app_directory.h"

class TStream {
  public:
    virtual ~TStream() = default;
    // Reads up to size bytes; returns how many arrived (0 at the end or on an error).
    virtual size_t Read(void* buffer, size_t size) = 0;
    // Writes up to size bytes; returns how many the file system accepted.
    virtual size_t Write(const void* buffer, size_t size) = 0;
    virtual long Position() = 0;
    virtual bool Seek(long position) = 0;
    virtual bool Flush() = 0;
    // How many bytes the whole stream holds, or -1 when that is not known (a
    // decoder uses it to refuse a header that claims more than the data can hold).
    virtual long Size() { return -1; }
    // The system's error number when a read came back short because reading
    // failed (not because the data ended); 0 otherwise.
    virtual int ReadError() { return 0; }
};

// Reads exactly size bytes or raises TStreamError("Error reading from stream").
void ReadFully(TStream& stream, void* buffer, size_t size);
// Writes exactly size bytes or raises TStreamError("Error writing to stream").
void WriteFully(TStream& stream, const void* buffer, size_t size);

class TCStream : public TStream {
  public:
    // Takes ownership of file, which is closed with the stream.
    explicit TCStream(std::FILE* file);
    ~TCStream() override;
    size_t Read(void* buffer, size_t size) override;
    size_t Write(const void* buffer, size_t size) override;
    long Position() override;
    bool Seek(long position) override;
    bool Flush() override;
    long Size() override;  // of a regular file; -1 otherwise
    int ReadError() override;
    // Closes the file now and says whether the C library accepted the close
    // (its last buffered bytes included); the destructor then does nothing.
    bool Close();
    std::FILE* File() const { return file_; }

  private:
    std::FILE* file_;
    std::unique_ptr<char[]> buffer_;  // stdio buffer; must outlive file_
    int read_error_ = 0;
};

// A read-only stream over bytes someone else holds in memory, which must
// outlive it (a decoder reading a file already read in full). Writes accept
// nothing.
class TMemoryView : public TStream {
  public:
    TMemoryView(const void* bytes, size_t size);
    TMemoryView(const TMemoryView&) = delete;
    TMemoryView& operator=(const TMemoryView&) = delete;
    size_t Read(void* buffer, size_t size) override;
    size_t Write(const void* buffer, size_t size) override;
    long Position() override;
    // False (and the position unchanged) outside 0 .. the number of bytes.
    bool Seek(long position) override;
    bool Flush() override;
    long Size() override;

  private:
    const char* bytes_;
    size_t size_;
    size_t position_ = 0;
};

// The bytes a TMemoryStream holds; a base of its own so that they are in place
// before the view over them is made.
struct TMemoryStreamBytes {
    std::string bytes;
};

// A TMemoryView over bytes of its own: data that arrived through a pipe, read
// in full first so the decoder chain can seek back between attempts.
class TMemoryStream : private TMemoryStreamBytes, public TMemoryView {
  public:
    explicit TMemoryStream(std::string bytes);
};

// The file name as the operating system sees it. Under the Windows rules every
// backslash becomes "/"; under the POSIX rules a backslash is an ordinary
// character of a name, and the name is used as it is.
std::string FileNameFromUrl(const std::string& url, PathRules rules = kNativePathRules);

// Opens url for reading ("rb") or writing ("wb"); null when the open fails.
std::unique_ptr<TCStream> OpenCStream(const std::string& url, const char* mode);
