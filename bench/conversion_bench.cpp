// The pixel pass and the viewer's frame, in a real window of a private Xvfb server:
// RunPixelPass without a stop test, with a trivial one and with the program's own
// Escape test (TakeKeyHits(27)), against the plain scalar pass (CrossSample,
// ReadPixel, PanoramaColumn, WritePixel per pixel), at face sizes 512 and 4096;
// then the per-frame RGBA conversion and a whole viewer frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/ratio_reporter.h"
#include "engine/pixel_pass.h"
#include "image/pixmap.h"
#include "platform/graphics.h"
#include "platform/pixel_convert.h"
#include "platform/platform.h"
#include "projection/cross_sampler.h"
#include "tests/support/pass_calls.h"
#include "tests/support/xvfb_server.h"

namespace {

constexpr int kEscape = 27;
constexpr int kSampleFace = 512;
constexpr int kLargeFace = 4096;  // a 16384 x 12288 cross, 576 MiB of RGB
constexpr double kPixels = static_cast<double>(kPanoramaWidth) * kPanoramaHeight;

// One cross per face size, alive for the whole run; its bytes vary so that no
// two neighbouring reads hit the same value, but what they hold does not
// change the work.
const TPixmap& SourceCross(int face_size) {
    static PixmapRef crosses[2];
    PixmapRef& cross = crosses[face_size == kSampleFace ? 0 : 1];
    if (!cross) {
        cross = TPixmap::Create(4 * face_size, 3 * face_size, PIXEL_RGB888, kRowAlignment);
        for (int y = 0; y < cross->height; ++y) {
            uint8_t* row = cross->pixels + static_cast<ptrdiff_t>(y) * cross->pitch;
            for (int i = 0; i < cross->width * 3; ++i) row[i] = static_cast<uint8_t>(i * 7 + y);
        }
    }
    return *cross;
}

TPixmap& Panorama() {
    static const PixmapRef panorama =
        TPixmap::Create(kPanoramaWidth, kPanoramaHeight, PIXEL_RGB888, kRowAlignment);
    return *panorama;
}

void CountPixels(benchmark::State& state) {
    state.counters["per_pixel"] = benchmark::Counter(
        kPixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The pass written the plain way, one scalar sample per pixel through the
// general pixel accessors.
void BM_ScalarPixelPass(benchmark::State& state) {
    const int s = static_cast<int>(state.range(0));
    const TPixmap& source = SourceCross(s);
    TPixmap& panorama = Panorama();
    for (auto _ : state) {
        for (int y = 0; y < kPanoramaHeight; ++y) {
            for (int x = 0; x < kPanoramaWidth; ++x) {
                const CrossSampleResult sample = CrossSample(x, y, s);
                const uint32_t colour = ReadPixel(source, sample.sx, sample.sy);
                WritePixel(panorama, PanoramaColumn(x), y, colour);
            }
        }
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}
BENCHMARK(BM_ScalarPixelPass)->Arg(kSampleFace)->Arg(kLargeFace)->Unit(benchmark::kMillisecond);

bool NeverStop() { return false; }

bool EscapePressed() { return TakeKeyHits(kEscape) != 0; }

void RunPass(benchmark::State& state, StopTest stop_test) {
    const int s = static_cast<int>(state.range(0));
    const TPixmap& source = SourceCross(s);
    TPixmap& panorama = Panorama();
    int stops = 0;
    for (auto _ : state) {
        if (!RunPixelPass(source, s, panorama, stop_test)) ++stops;
        benchmark::ClobberMemory();
    }
    state.counters["stops"] = stops;
    CountPixels(state);
}

void BM_RunPixelPass_NoTest(benchmark::State& state) { RunPass(state, nullptr); }
void BM_RunPixelPass_FalseTest(benchmark::State& state) { RunPass(state, NeverStop); }
void BM_RunPixelPass_EscapeTest(benchmark::State& state) { RunPass(state, EscapePressed); }

BENCHMARK(BM_RunPixelPass_NoTest)
    ->Name("BM_RunPixelPass/no_test")
    ->Arg(kSampleFace)
    ->Arg(kLargeFace)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunPixelPass_FalseTest)
    ->Name("BM_RunPixelPass/false_test")
    ->Arg(kSampleFace)
    ->Arg(kLargeFace)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunPixelPass_EscapeTest)
    ->Name("BM_RunPixelPass/escape_test")
    ->Arg(kSampleFace)
    ->Arg(kLargeFace)
    ->Unit(benchmark::kMillisecond);

// The viewer's per-frame conversion into an RGBA copy that lives for one frame,
// the allocation included, as DrawPixmap makes it.
void BM_FrameRgbaCopy(benchmark::State& state) {
    const TPixmap& panorama = Panorama();
    for (auto _ : state) {
        PixmapRef rgba =
            TPixmap::Create(panorama.width, panorama.height, PIXEL_RGBA8888, kRowAlignment);
        ConvertToRgba(panorama, *rgba);
        benchmark::DoNotOptimize(rgba->pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kPanoramaWidth} * kPanoramaHeight * 4);
}
BENCHMARK(BM_FrameRgbaCopy)->Unit(benchmark::kMillisecond);

// The conversion alone, into memory that is already there.
void BM_ConvertToRgba(benchmark::State& state) {
    const TPixmap& panorama = Panorama();
    const PixmapRef rgba =
        TPixmap::Create(panorama.width, panorama.height, PIXEL_RGBA8888, kRowAlignment);
    for (auto _ : state) {
        ConvertToRgba(panorama, *rgba);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kPanoramaWidth} * kPanoramaHeight * 4);
}
BENCHMARK(BM_ConvertToRgba)->Unit(benchmark::kMillisecond);

// One viewer frame without the pacing sleep: the panorama, the time, the present.
// Its CPU time is the whole process's, so Mesa's rendering threads count too;
// at 60 frames a second the viewer's CPU use is 60 times that.
void BM_ViewerFrame(benchmark::State& state) {
    const TPixmap& panorama = Panorama();
    for (auto _ : state) {
        DrawPixmap(panorama, 0, 0);
        PaintText("123", 0.0f, 0.0f);
        Flip(0);
    }
}
BENCHMARK(BM_ViewerFrame)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

std::string PassName(const char* kind, int face_size) {
    return std::string("BM_RunPixelPass/") + kind + "/" + std::to_string(face_size);
}

std::string ScalarName(int face_size) { return "BM_ScalarPixelPass/" + std::to_string(face_size); }

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TXvfbServer server;
    if (!server.Start()) {
        std::fprintf(stderr, "conversion_bench: Xvfb could not be started\n");
        return 1;
    }
    if (!OpenGraphics(kPanoramaWidth, kPanoramaHeight, 0, 60, 0)) {
        std::fprintf(stderr, "conversion_bench: the window could not be opened\n");
        return 1;
    }
    TRatioReporter reporter({
        {"pass with Escape test / scalar pass (s=512)", PassName("escape_test", kSampleFace),
         ScalarName(kSampleFace), 0.25},
        {"pass with Escape test / scalar pass (s=4096)", PassName("escape_test", kLargeFace),
         ScalarName(kLargeFace), 0.25},
        {"pass with false test / pass without (s=512)", PassName("false_test", kSampleFace),
         PassName("no_test", kSampleFace), 0},
        {"pass with Escape test / pass without (s=512)", PassName("escape_test", kSampleFace),
         PassName("no_test", kSampleFace), 0},
        {"pass with Escape test, s=4096 / s=512", PassName("escape_test", kLargeFace),
         PassName("escape_test", kSampleFace), 2.0},
        {"pass without test, s=4096 / s=512", PassName("no_test", kLargeFace),
         PassName("no_test", kSampleFace), 2.0},
        {"scalar pass, s=4096 / s=512", ScalarName(kLargeFace), ScalarName(kSampleFace), 0},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    CloseGraphics();
    benchmark::Shutdown();
    return 0;
}
