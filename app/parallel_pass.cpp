// Strips of rows from a shared counter, one std::thread per job beyond the
// caller's own, which works too; a ledger of finished strips gives the rows
// ready for an encoder.
#include "app/parallel_pass.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "app/pixel_pass.h"
#include "base/clock.h"

namespace {

// Rows per strip: enough for the geometry's run-ahead to pay off and the counter
// to be touched rarely, few enough that the threads finish together.
constexpr int kStripRows = 8;

// One pass, dealt out strip by strip to whichever threads ask.
class StripPass final : public PngRowFeed {
  public:
    StripPass(int height, const RowStripWork& make_rows, std::atomic<int>* rows_done)
        : make_rows_(make_rows),
          rows_done_(rows_done),
          height_(height),
          strips_((height_ + kStripRows - 1) / kStripRows),
          finished_(static_cast<size_t>(strips_), 0) {}

    int Strips() const { return strips_; }

    // Makes strips until none are left (or the pass is stopped).
    void MakeStrips() {
        while (MakeOneStrip()) {
        }
    }

    // No strips are handed out after this; those being made are finished.
    void Stop() { stopped_.store(true, std::memory_order_relaxed); }

    // The clock reading when the last row was made.
    int32_t EndTime() {
        const std::lock_guard<std::mutex> held(ledger_);
        return end_time_;
    }

    void AwaitRows(int rows) override {
        rows = std::min(rows, height_);
        while (ready_rows_.load(std::memory_order_acquire) < rows) {
            if (!MakeOneStrip()) {
                // The missing rows are being made by other threads.
                std::unique_lock<std::mutex> held(ledger_);
                progress_.wait(held,
                               [&] { return ready_rows_.load(std::memory_order_relaxed) >= rows; });
                return;
            }
        }
    }

  private:
    // Takes the next strip and makes it; false when none are left.
    bool MakeOneStrip() {
        if (stopped_.load(std::memory_order_relaxed)) {
            return false;
        }
        const int strip = next_strip_.fetch_add(1, std::memory_order_relaxed);
        if (strip >= strips_) {
            return false;
        }
        const int row_begin = strip * kStripRows;
        const int row_end = std::min(height_, row_begin + kStripRows);
        make_rows_(row_begin, row_end);
        if (rows_done_ != nullptr) {
            rows_done_->fetch_add(row_end - row_begin, std::memory_order_relaxed);
        }
        Finished(strip);
        return true;
    }

    // Enters the strip in the ledger and moves the ready rows past every
    // finished strip without a gap above it.
    void Finished(int strip) {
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

    const RowStripWork& make_rows_;
    std::atomic<int>* const rows_done_;
    const int height_;
    const int strips_;
    std::atomic<int> next_strip_{0};
    std::atomic<bool> stopped_{false};
    std::atomic<int> ready_rows_{0};
    std::mutex ledger_;
    std::condition_variable progress_;
    std::vector<char> finished_;  // per strip, under ledger_
    int ready_strips_ = 0;        // under ledger_
    int32_t end_time_ = 0;        // under ledger_
};

// Starts up to count threads running work; fewer when the system has no more.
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
}

}  // namespace

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

void RunInRowStrips(int height, int jobs, const RowStripWork& make_rows,
                    std::atomic<int>* rows_done) {
    StripPass pass(height, make_rows, rows_done);
    const int threads = std::max(1, std::min(jobs, pass.Strips()));
    std::vector<std::thread> helpers = StartHelpers(threads - 1, [&pass] { pass.MakeStrips(); });
    pass.MakeStrips();
    JoinAll(helpers);
}

void RunParallelPixelPass(const TPixmap& source, int face_size, TPixmap& panorama, int jobs,
                          std::atomic<int>* rows_done) {
    RunInRowStrips(
        panorama.width / 2, jobs,
        [&](int row_begin, int row_end) {
            RunPixelPassRows(source, face_size, panorama, row_begin, row_end);
        },
        rows_done);
}

bool RunParallelPixelPassWithSave(const TPixmap& source, int face_size, TPixmap& panorama, int jobs,
                                  std::atomic<int>* rows_done, const SaveAlongsidePass& save,
                                  int32_t& pass_end) {
    const RowStripWork make_rows = [&](int row_begin, int row_end) {
        RunPixelPassRows(source, face_size, panorama, row_begin, row_end);
    };
    StripPass pass(panorama.width / 2, make_rows, rows_done);
    const int threads = std::max(1, std::min(jobs, pass.Strips()));
    std::vector<std::thread> helpers = StartHelpers(threads - 1, [&pass] { pass.MakeStrips(); });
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
