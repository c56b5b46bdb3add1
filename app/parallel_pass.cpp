// Strips of rows from a shared counter, one std::thread per job beyond the
// caller's own, which works too.
#include "app/parallel_pass.h"

#include <sched.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "app/pixel_pass.h"

namespace {

// Rows per strip: enough for the geometry's run-ahead to pay off and the counter
// to be touched rarely, few enough that the threads finish together.
constexpr int kStripRows = 8;

}  // namespace

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

void RunRowStrips(int rows, int jobs, const std::function<void(int, int)>& strip,
                  std::atomic<int>* rows_done) {
    std::atomic<int> next_strip{0};
    auto work = [&] {
        for (;;) {
            const int row_begin = next_strip.fetch_add(1, std::memory_order_relaxed) * kStripRows;
            if (row_begin >= rows) {
                return;
            }
            const int row_end = std::min(rows, row_begin + kStripRows);
            strip(row_begin, row_end);
            if (rows_done != nullptr) {
                rows_done->fetch_add(row_end - row_begin, std::memory_order_relaxed);
            }
        }
    };
    const int strips = (rows + kStripRows - 1) / kStripRows;
    const int threads = std::max(1, std::min(jobs, strips));
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<size_t>(threads - 1));
    for (int i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones running share the strips
        }
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

void RunParallelPixelPass(const TPixmap& source, int face_size, TPixmap& panorama, int jobs,
                          std::atomic<int>* rows_done) {
    RunRowStrips(
        panorama.width / 2, jobs,
        [&](int row_begin, int row_end) {
            RunPixelPassRows(source, face_size, panorama, row_begin, row_end);
        },
        rows_done);
}
