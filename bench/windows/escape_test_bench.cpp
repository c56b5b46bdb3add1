// What the per-pixel Escape test costs the windowed pass on Windows (and under
// Wine): the pixel pass over a cross with and without TakeKeyHits(27) before
// every pixel, in an open window, and the cost of one key test on its own.
// Usage: escape_test_bench.exe CROSS [ROUNDS]; prints the best of each.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/pixel_pass.h"
#include "image/loader.h"
#include "platform/platform.h"
#include "tests/support/pass_calls.h"

namespace {

double Seconds() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool EscapePressed() { return TakeKeyHits(27) != 0; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: escape_test_bench CROSS [ROUNDS]\n");
        return 64;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    InstallPixmapLoaders();
    PixmapRef source = LoadPixmapFromUrl(argv[1]);
    if (source == nullptr || !OpenGraphics(2048, 1024, 0, 60, 0)) {
        std::fprintf(stderr, "escape_test_bench: no cross or no window\n");
        return 1;
    }
    PixmapRef panorama = TPixmap::Create(2048, 1024, PIXEL_RGB888, 4);
    double plain = 1e30, tested = 1e30, per_call = 1e30;
    for (int round = 0; round < rounds; ++round) {
        double start = Seconds();
        RunPixelPass(*source, FaceSizeOf(*source), *panorama, nullptr);
        plain = std::min(plain, Seconds() - start);
        start = Seconds();
        RunPixelPass(*source, FaceSizeOf(*source), *panorama, EscapePressed);
        tested = std::min(tested, Seconds() - start);
        constexpr int kCalls = 2048 * 1024;
        start = Seconds();
        int hits = 0;
        for (int i = 0; i < kCalls; ++i) hits += TakeKeyHits(27);
        per_call = std::min(per_call, (Seconds() - start) / kCalls);
        if (hits != 0) std::printf("(Escape pressed during the run)\n");
    }
    std::printf("plain pass      %8.1f ms\n", plain * 1e3);
    std::printf("windowed pass   %8.1f ms  (%.3fx)\n", tested * 1e3, tested / plain);
    std::printf("key test        %8.4f us a call\n", per_call * 1e6);
    return 0;
}
