// A source file's stream that tells the load's progress as the decoder reads:
// every read moves the count to the file's share of the load so far. The
// decoders read their files front to back (a seek back to the start, after
// the first bytes told the kind, only lowers the count again), so the bytes
// read are how far the decode has come.
#pragma once

#include <memory>

#include "engine/job_progress.h"
#include "image/stream.h"

class ReadProgressStream final : public TStream {
  public:
    // Counts within units start .. start + span of count, for a file of size bytes.
    ReadProgressStream(std::unique_ptr<TStream> file, PhaseCount& count, int64_t start,
                       int64_t span)
        : file_(std::move(file)), count_(count), start_(start), span_(span) {
        size_ = file_->Size();
    }

    size_t Read(void* buffer, size_t size) override {
        const size_t got = file_->Read(buffer, size);
        position_ += static_cast<long>(got);
        Tell();
        return got;
    }
    size_t Write(const void* buffer, size_t size) override { return file_->Write(buffer, size); }
    long Position() override { return file_->Position(); }
    bool Seek(long position) override {
        const bool moved = file_->Seek(position);
        if (moved) {
            position_ = position;
        }
        return moved;
    }
    bool Flush() override { return file_->Flush(); }
    long Size() override { return size_; }
    int ReadError() override { return file_->ReadError(); }

  private:
    void Tell() {
        if (size_ > 0) {
            const long read = position_ < size_ ? position_ : size_;
            count_.done.store(start_ + span_ * read / size_, std::memory_order_relaxed);
        }
    }

    std::unique_ptr<TStream> file_;
    PhaseCount& count_;
    const int64_t start_;
    const int64_t span_;
    long size_ = -1;
    long position_ = 0;
};
