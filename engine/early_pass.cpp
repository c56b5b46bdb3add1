// The early pass: the decoder's thread tells of the source and its rows, the
// helpers fault in pages and then make strips behind the gate, which opens on
// the upper half once the rows it reads are decoded and on the rest after the
// load. Anything unexpected (a second decoder starting afresh, a source the
// pass must refuse) drops the early work: the ordinary pass then runs.
#include "engine/early_pass.h"

#include <algorithm>

#include "base/clock.h"
#include "base/page_prefault.h"
#include "engine/pixel_pass.h"

namespace {

// Memory faulted in per step: a large page, small enough to stop soon when the
// strips open.
constexpr size_t kPrefaultChunk = 2 << 20;

size_t PixelBytes(const TPixmap& pixmap) {
    return static_cast<size_t>(pixmap.pitch) * static_cast<size_t>(pixmap.height);
}

// The source rows the panorama's upper half reads, counted from the top. Its
// rows look above the horizon (positive up component), so a side face is read
// at most at row (s - 1) / 2 of its block and the bottom face never; one row
// more covers a pixel read that takes a byte beyond its own.
int RowsForUpperHalf(const TPixmap& source) {
    const int s = FaceSizeOf(source);
    return std::min(source.height, s + s / 2 + 2);
}

}  // namespace

EarlyPass::EarlyPass(TPixmap& panorama, int jobs, std::atomic<int>* rows_done)
    : panorama_(panorama) {
    pass_ = std::make_unique<StripPass>(
        panorama.width / 2,
        [this](int row_begin, int row_end) {
            RunExactPassRows(FacesOfCross(*source_, face_size_), panorama_, row_begin, row_end);
        },
        rows_done, 0);
    helpers_ = StartHelpers(jobs - 1, [this] { Help(); });
}

EarlyPass::~EarlyPass() {
    Abandon();
    JoinAll(helpers_);
}

void EarlyPass::PixmapCreated(const PixmapRef& pixmap) {
    if (source_ != nullptr || !CrossIsTallEnough(*pixmap) || FaceSizeOf(*pixmap) < 1) {
        Abandon();
        return;
    }
    const std::lock_guard<std::mutex> held(source_ready_);
    source_ = pixmap;
    face_size_ = FaceSizeOf(*pixmap);
    rows_needed_ = RowsForUpperHalf(*pixmap);
    source_or_stop_ = true;
    source_known_.notify_all();
}

void EarlyPass::RowsDecoded(int rows) {
    if (rows < rows_needed_ || source_ == nullptr || upper_open_.load(std::memory_order_relaxed) ||
        abandoned_.load(std::memory_order_relaxed)) {
        return;
    }
    start_time_ = MillisecondClock();
    upper_open_.store(true, std::memory_order_relaxed);
    pass_->OpenRows(panorama_.width / 4);
}

bool EarlyPass::Adopt(const PixmapRef& source) {
    if (abandoned_.load(std::memory_order_relaxed) || source == nullptr || source != source_) {
        Abandon();
        JoinAll(helpers_);
        return false;
    }
    if (!upper_open_.load(std::memory_order_relaxed)) {
        start_time_ = MillisecondClock();
        upper_open_.store(true, std::memory_order_relaxed);
    }
    pass_->OpenRows(panorama_.width / 2);
    return true;
}

bool EarlyPass::FinishWithSave(const SaveAlongsidePass& save, int32_t& pass_time,
                               int32_t& pass_end) {
    int32_t end = start_time_;
    const bool saved = FinishPassWithSave(*pass_, helpers_, save, end);
    pass_time = WrappingDifference(end, start_time_);
    pass_end = end;
    return saved;
}

void EarlyPass::Help() {
    {
        std::unique_lock<std::mutex> held(source_ready_);
        source_known_.wait(held, [this] { return source_or_stop_; });
    }
    Prefault();
    pass_->MakeStrips();
}

// Chunk by chunk over the source and then the panorama, each helper taking the
// next, until the strips open or the early work is dropped.
void EarlyPass::Prefault() {
    if (abandoned_.load(std::memory_order_relaxed)) {
        return;
    }
    const size_t source_bytes = PixelBytes(*source_);
    const size_t panorama_bytes = PixelBytes(panorama_);
    for (;;) {
        if (upper_open_.load(std::memory_order_relaxed) ||
            abandoned_.load(std::memory_order_relaxed)) {
            return;
        }
        const size_t at = next_prefault_.fetch_add(1, std::memory_order_relaxed) * kPrefaultChunk;
        bool faulted = false;
        if (at < source_bytes) {
            faulted =
                PrefaultWritable(source_->pixels + at, std::min(kPrefaultChunk, source_bytes - at));
        } else if (at - source_bytes < panorama_bytes) {
            const size_t offset = at - source_bytes;
            faulted = PrefaultWritable(panorama_.pixels + offset,
                                       std::min(kPrefaultChunk, panorama_bytes - offset));
        }
        if (!faulted) {
            return;  // all done, or the system cannot: the pages fault in as used
        }
    }
}

void EarlyPass::Abandon() {
    abandoned_.store(true, std::memory_order_relaxed);
    pass_->Stop();
    const std::lock_guard<std::mutex> held(source_ready_);
    source_or_stop_ = true;
    source_known_.notify_all();
}
