// A stream that keeps every byte written to it, for tests of the encoders:
// what a file would have held, in memory. Reads give nothing; seeks fail.
#pragma once

#include <string>

#include "image/stream.h"

class CollectingStream : public TStream {
  public:
    size_t Read(void*, size_t) override { return 0; }
    size_t Write(const void* buffer, size_t size) override {
        bytes.append(static_cast<const char*>(buffer), size);
        return size;
    }
    long Position() override { return static_cast<long>(bytes.size()); }
    bool Seek(long) override { return false; }
    bool Flush() override { return true; }
    std::string bytes;
};
