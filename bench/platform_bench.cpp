// Cost of the per-pixel Escape test under a private Xvfb server: TakeKeyHits(27)
// on its cheap path against a full message pump and a bare XPending, and a whole
// 2048 x 1024 pixel pass with and without the test before every pixel.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "image/pixmap.h"
#include "platform/graphics.h"
#include "platform/input_pump.h"
#include "platform/pixel_convert.h"
#include "platform/platform.h"
#include "projection/cross_sampler.h"
#include "tests/support/xvfb_server.h"

// Last: Xlib's macros would break the headers above.
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

namespace {

constexpr int kEscape = 27;
constexpr int kFaceSize = 512;

void BM_TakeKeyHits(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(TakeKeyHits(kEscape));
}
BENCHMARK(BM_TakeKeyHits);

void BM_InputMayBePending(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(InputMayBePending());
}
BENCHMARK(BM_InputMayBePending);

void BM_GlfwPollEvents(benchmark::State& state) {
    for (auto _ : state) glfwPollEvents();
}
BENCHMARK(BM_GlfwPollEvents);

void BM_XPending(benchmark::State& state) {
    Display* display = glfwGetX11Display();
    for (auto _ : state) benchmark::DoNotOptimize(XPending(display));
}
BENCHMARK(BM_XPending);

const TPixmap& SourceCross() {
    static const PixmapRef source = [] {
        PixmapRef cross =
            TPixmap::Create(4 * kFaceSize, 3 * kFaceSize, PIXEL_RGB888, kRowAlignment);
        for (int y = 0; y < cross->height; ++y)
            for (int x = 0; x < cross->width; ++x)
                WritePixel(*cross, x, y, 0xFF000000u | (x * 131u + y * 7u));
        return cross;
    }();
    return *source;
}

// The per-frame conversion of the RGB panorama into the RGBA transfer copy.
void BM_ConvertPanoramaToRgba(benchmark::State& state) {
    const PixmapRef panorama =
        TPixmap::Create(kPanoramaWidth, kPanoramaHeight, PIXEL_RGB888, kRowAlignment);
    const PixmapRef rgba =
        TPixmap::Create(kPanoramaWidth, kPanoramaHeight, PIXEL_RGBA8888, kRowAlignment);
    for (auto _ : state) {
        ConvertToRgba(*panorama, *rgba);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{panorama->pitch} * panorama->height);
}
BENCHMARK(BM_ConvertPanoramaToRgba)->Unit(benchmark::kMillisecond);

// One viewer frame without pacing: the panorama, the time's digits, a present.
void BM_ViewerFrame(benchmark::State& state) {
    const PixmapRef panorama =
        TPixmap::Create(kPanoramaWidth, kPanoramaHeight, PIXEL_RGB888, kRowAlignment);
    for (auto _ : state) {
        DrawPixmap(*panorama, 0, 0);
        PaintText("118", 0.0f, 0.0f);
        Flip(0);
    }
}
BENCHMARK(BM_ViewerFrame)->Unit(benchmark::kMillisecond);

// The pass as the program runs it, one pixel at a time; test_keys adds the
// Escape test before each pixel.
template <bool test_keys>
void BM_PixelPass(benchmark::State& state) {
    const TPixmap& source = SourceCross();
    const PixmapRef panorama =
        TPixmap::Create(kPanoramaWidth, kPanoramaHeight, PIXEL_RGB888, kRowAlignment);
    int stops = 0;
    for (auto _ : state) {
        for (int y = 0; y < kPanoramaHeight; ++y) {
            for (int x = 0; x < kPanoramaWidth; ++x) {
                if (test_keys && TakeKeyHits(kEscape) != 0) ++stops;
                const CrossSampleResult sample = CrossSample(x, y, kFaceSize);
                WritePixel(*panorama, PanoramaColumn(x), y,
                           ReadPixel(source, sample.sx, sample.sy));
            }
        }
        benchmark::ClobberMemory();
    }
    state.counters["stops"] = stops;
}
BENCHMARK(BM_PixelPass<false>)
    ->Name("BM_PixelPass/without_key_test")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixelPass<true>)->Name("BM_PixelPass/with_key_test")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TXvfbServer server;
    if (!server.Start()) {
        std::fprintf(stderr, "platform_bench: Xvfb could not be started\n");
        return 1;
    }
    if (!OpenGraphics(kPanoramaWidth, kPanoramaHeight, 0, 60, 0)) {
        std::fprintf(stderr, "platform_bench: the window could not be opened\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    CloseGraphics();
    benchmark::Shutdown();
    return 0;
}
