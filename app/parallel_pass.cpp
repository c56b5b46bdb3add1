// Strips of rows from a shared counter, one std::thread per job beyond the
// caller's own, which works too. UsableCores is the system's
// (usable_cores_posix.cpp, usable_cores_win32.cpp).
#include "app/parallel_pass.h"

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

void RunParallelPixelPass(const TPixmap& source, int face_size, TPixmap& panorama, int jobs,
                          std::atomic<int>* rows_done) {
    const int height = panorama.width / 2;
    std::atomic<int> next_strip{0};
    auto work = [&] {
        for (;;) {
            const int row_begin = next_strip.fetch_add(1, std::memory_order_relaxed) * kStripRows;
            if (row_begin >= height) {
                return;
            }
            const int row_end = std::min(height, row_begin + kStripRows);
            RunPixelPassRows(source, face_size, panorama, row_begin, row_end);
            if (rows_done != nullptr) {
                rows_done->fetch_add(row_end - row_begin, std::memory_order_relaxed);
            }
        }
    };
    const int strips = (height + kStripRows - 1) / kStripRows;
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
