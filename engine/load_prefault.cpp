// The helper waits for the decoder's pixmap, then takes chunks of it and of the
// result in turn; a decoder of the chain starting afresh restarts it on its
// pixmap. A system that cannot prefault ends the help at once.
#include "engine/load_prefault.h"

#include <algorithm>
#include <system_error>

#include "base/page_prefault.h"

namespace {

// Memory faulted in per step: a large page, so Finish waits for little.
constexpr size_t kPrefaultChunk = 2 << 20;

size_t PixelBytes(const TPixmap& pixmap) {
    return static_cast<size_t>(pixmap.pitch) * static_cast<size_t>(pixmap.height);
}

}  // namespace

LoadPrefault::LoadPrefault(TPixmap& result) : result_(result) {
    try {
        helper_ = std::thread([this] { Help(); });
    } catch (const std::system_error&) {
        // No thread to be had: the pages fault in as they are used.
    }
}

LoadPrefault::~LoadPrefault() { Finish(); }

void LoadPrefault::PixmapCreated(const PixmapRef& pixmap) {
    const std::lock_guard<std::mutex> held(lock_);
    source_ = pixmap;
    source_done_ = 0;
    told_.notify_all();
}

void LoadPrefault::Finish() {
    {
        const std::lock_guard<std::mutex> held(lock_);
        finished_ = true;
        told_.notify_all();
    }
    if (helper_.joinable()) {
        helper_.join();
    }
}

bool LoadPrefault::NextChunk(uint8_t*& begin, size_t& bytes) {
    if (finished_) {
        return false;
    }
    if (source_done_ < PixelBytes(*source_)) {
        begin = source_->pixels + source_done_;
        bytes = std::min(kPrefaultChunk, PixelBytes(*source_) - source_done_);
        source_done_ += bytes;
        return true;
    }
    if (result_done_ < PixelBytes(result_)) {
        begin = result_.pixels + result_done_;
        bytes = std::min(kPrefaultChunk, PixelBytes(result_) - result_done_);
        result_done_ += bytes;
        return true;
    }
    return false;
}

void LoadPrefault::Help() {
    std::unique_lock<std::mutex> held(lock_);
    told_.wait(held, [this] { return source_ != nullptr || finished_; });
    uint8_t* begin = nullptr;
    size_t bytes = 0;
    while (NextChunk(begin, bytes)) {
        // The pixmap stays alive while its chunk is faulted in.
        const PixmapRef keep = source_;
        held.unlock();
        const bool faulted = PrefaultWritable(begin, bytes);
        held.lock();
        if (!faulted) {
            return;
        }
    }
}
