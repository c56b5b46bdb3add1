// Strips of rows from a shared counter behind a gate, one std::thread per job
// beyond the caller's own, which works too; a ledger of finished strips gives
// the rows ready for an encoder. UsableCores is the system's
// (usable_cores_posix.cpp, usable_cores_win32.cpp).
#include "engine/parallel_pass.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "base/clock.h"
#include "engine/pixel_pass.h"

namespace {

// Rows per strip: enough for the geometry's run-ahead to pay off and the counter
// to be touched rarely, few enough that the threads finish together.
constexpr int kStripRows = 8;

// The watch of the innermost StripWatchScope on this thread.
thread_local StripWatch* current_watch = nullptr;

}  // namespace

StripWatchScope::StripWatchScope(StripWatch* watch) : previous_(current_watch) {
    current_watch = watch;
}

StripWatchScope::~StripWatchScope() { current_watch = previous_; }

StripWatch* CurrentStripWatch() { return current_watch; }

StripPass::StripPass(int height, RowStripWork make_rows, std::atomic<int>* rows_done, int open_rows)
    : make_rows_(std::move(make_rows)),
      rows_done_(rows_done),
      watch_(current_watch),
      height_(height),
      strips_((height + kStripRows - 1) / kStripRows),
      finished_(static_cast<size_t>(strips_), 0) {
    OpenRows(open_rows);
}

void StripPass::OpenRows(int rows) {
    const int open = rows >= height_ ? strips_ : std::max(rows, 0) / kStripRows;
    const std::lock_guard<std::mutex> held(ledger_);
    if (open > open_strips_.load(std::memory_order_relaxed)) {
        // Released: a thread that takes a strip sees what was made ready before.
        open_strips_.store(open, std::memory_order_release);
        progress_.notify_all();
    }
}

void StripPass::Stop() {
    const std::lock_guard<std::mutex> held(ledger_);
    stopped_.store(true, std::memory_order_relaxed);
    progress_.notify_all();
}

int32_t StripPass::EndTime() {
    const std::lock_guard<std::mutex> held(ledger_);
    return end_time_;
}

StripPass::Take StripPass::TakeStrip(int& strip) {
    int next = next_strip_.load(std::memory_order_relaxed);
    for (;;) {
        if (stopped_.load(std::memory_order_relaxed) || next >= strips_) {
            return kNoneLeft;
        }
        if (next >= open_strips_.load(std::memory_order_acquire)) {
            return kGateClosed;
        }
        if (watch_ != nullptr &&
            watch_->StopBeforeStrip(rows_finished_.load(std::memory_order_relaxed), height_)) {
            Stop();
            return kNoneLeft;
        }
        if (next_strip_.compare_exchange_weak(next, next + 1, std::memory_order_relaxed)) {
            strip = next;
            return kTaken;
        }
    }
}

// Under ledger_: whether a wait at the gate is over. The gate may have opened
// and every strip behind it been taken meanwhile, so "none left" ends it too.
bool StripPass::StripToTakeOrNone() const {
    const int next = next_strip_.load(std::memory_order_relaxed);
    return stopped_.load(std::memory_order_relaxed) || next >= strips_ ||
           open_strips_.load(std::memory_order_relaxed) > next;
}

void StripPass::MakeStrip(int strip) {
    const int row_begin = strip * kStripRows;
    const int row_end = std::min(height_, row_begin + kStripRows);
    make_rows_(row_begin, row_end);
    if (rows_done_ != nullptr) {
        rows_done_->fetch_add(row_end - row_begin, std::memory_order_relaxed);
    }
    if (watch_ != nullptr) {
        rows_finished_.fetch_add(row_end - row_begin, std::memory_order_relaxed);
    }
    Finished(strip);
}

void StripPass::MakeStrips() {
    for (;;) {
        int strip = 0;
        switch (TakeStrip(strip)) {
            case kTaken:
                MakeStrip(strip);
                break;
            case kNoneLeft:
                return;
            case kGateClosed: {
                std::unique_lock<std::mutex> held(ledger_);
                progress_.wait(held, [&] { return StripToTakeOrNone(); });
                break;
            }
        }
    }
}

void StripPass::AwaitRows(int rows) {
    rows = std::min(rows, height_);
    while (ready_rows_.load(std::memory_order_acquire) < rows) {
        int strip = 0;
        if (TakeStrip(strip) == kTaken) {
            MakeStrip(strip);
            continue;
        }
        // The missing rows are being made by other threads, or wait at the gate.
        std::unique_lock<std::mutex> held(ledger_);
        progress_.wait(held, [&] {
            const int next = next_strip_.load(std::memory_order_relaxed);
            return ready_rows_.load(std::memory_order_relaxed) >= rows ||
                   stopped_.load(std::memory_order_relaxed) ||
                   (next < strips_ && open_strips_.load(std::memory_order_relaxed) > next);
        });
        if (stopped_.load(std::memory_order_relaxed)) {
            return;
        }
    }
}

// Enters the strip in the ledger and moves the ready rows past every finished
// strip without a gap above it.
void StripPass::Finished(int strip) {
    const std::lock_guard<std::mutex> held(ledger_);
    finished_[static_cast<size_t>(strip)] = 1;
    int ready = ready_strips_;
    while (ready < strips_ && finished_[static_cast<size_t>(ready)] != 0) {
        ++ready;
    }
    if (ready == ready_strips_) {
        return;
    }
    ready_strips_ = ready;
    // Released under the lock: a reader that sees the count sees the rows.
    ready_rows_.store(std::min(height_, ready * kStripRows), std::memory_order_release);
    if (ready == strips_) {
        end_time_ = MillisecondClock();
    }
    progress_.notify_all();
}

std::vector<std::thread> StartHelpers(int count, const std::function<void()>& work) {
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones running share the strips
        }
    }
    return helpers;
}

void JoinAll(std::vector<std::thread>& helpers) {
    for (std::thread& helper : helpers) {
        helper.join();
    }
    helpers.clear();
}

void RunInRowStrips(int height, int jobs, const RowStripWork& make_rows,
                    std::atomic<int>* rows_done) {
    StripPass pass(height, make_rows, rows_done, height);
    const int threads = std::max(1, std::min(jobs, pass.Strips()));
    std::vector<std::thread> helpers = StartHelpers(threads - 1, [&pass] { pass.MakeStrips(); });
    pass.MakeStrips();
    JoinAll(helpers);
}

void RunParallelExactPass(const CubeFaces& faces, TPixmap& panorama, int jobs,
                          std::atomic<int>* rows_done, SaveBesidePass* save_beside) {
    const RowStripWork rows = [&](int row_begin, int row_end) {
        RunExactPassRows(faces, panorama, row_begin, row_end);
    };
    if (save_beside != nullptr) {
        RunInRowStripsWithSave(panorama.width / 2, jobs, rows, rows_done, *save_beside);
    } else {
        RunInRowStrips(panorama.width / 2, jobs, rows, rows_done);
    }
}

bool FinishPassWithSave(StripPass& pass, std::vector<std::thread>& helpers,
                        const SaveAlongsidePass& save, int32_t& pass_end) {
    bool saved = false;
    try {
        saved = save(pass);
    } catch (...) {
        pass.Stop();
        JoinAll(helpers);
        throw;
    }
    if (saved) {
        pass.MakeStrips();  // whole whatever the save asked for (it asks for every row)
    } else {
        pass.Stop();  // the rows are not wanted any more
    }
    JoinAll(helpers);
    if (saved) {
        pass_end = pass.EndTime();
    }
    return saved;
}

void RunInRowStripsWithSave(int height, int jobs, const RowStripWork& make_rows,
                            std::atomic<int>* rows_done, SaveBesidePass& beside) {
    StripPass pass(height, make_rows, rows_done, height);
    const int threads = std::max(1, std::min(jobs, pass.Strips()));
    std::vector<std::thread> helpers = StartHelpers(threads - 1, [&pass] { pass.MakeStrips(); });
    beside.saved = FinishPassWithSave(pass, helpers, beside.save, beside.pass_end);
}
