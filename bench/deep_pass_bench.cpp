// The converter's exact passes side by side, one job, on a 2048 x 1536 cross (the
// window program's sample size) into a 2048-column panorama: the 8-bit pass
// (RGB888 cross, RGB888 panorama), the deep pass (RGBA float cross, RGBA float
// panorama, each texel copied whole), and the deep pass written the plain way, one
// scalar CrossSample and one 16-byte copy per pixel. The ratios say what the deep
// pass costs beside the 8-bit one.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/ratio_reporter.h"
#include "engine/deep_pass.h"
#include "engine/parallel_pass.h"
#include "image/deep_image.h"
#include "image/pixmap.h"
#include "projection/cross_sampler.h"
#include "tests/support/pass_calls.h"

namespace {

constexpr int kFace = 512;
constexpr int kWidth = 2048;
constexpr double kPixels = static_cast<double>(kWidth) * (kWidth / 2);

// Crosses whose bytes vary so that no two neighbouring reads hit the same value;
// what they hold does not change the work.
const TPixmap& ByteCross() {
    static const PixmapRef cross = [] {
        PixmapRef made = TPixmap::Create(4 * kFace, 3 * kFace, PIXEL_RGB888, kRowAlignment);
        for (int y = 0; y < made->height; ++y) {
            uint8_t* row = made->pixels + static_cast<ptrdiff_t>(y) * made->pitch;
            for (int i = 0; i < made->width * 3; ++i) row[i] = static_cast<uint8_t>(i * 7 + y);
        }
        return made;
    }();
    return *cross;
}

const TPixmap& FloatCross() {
    static const PixmapRef cross = [] {
        PixmapRef made = TPixmap::Create(4 * kFace, 3 * kFace, PIXEL_RGBA_FLOAT, kRowAlignment);
        for (int y = 0; y < made->height; ++y) {
            float* row = FloatPixel(*made, 0, y);
            for (int i = 0; i < made->width * 4; ++i)
                row[i] = static_cast<float>(i * 7 + y) * 0.01f;
        }
        return made;
    }();
    return *cross;
}

void CountPixels(benchmark::State& state) {
    state.counters["per_pixel"] = benchmark::Counter(
        kPixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BytePass(benchmark::State& state) {
    const TPixmap& source = ByteCross();
    const PixmapRef panorama = TPixmap::Create(kWidth, kWidth / 2, PIXEL_RGB888, kRowAlignment);
    for (auto _ : state) {
        RunParallelPixelPass(source, kFace, *panorama, 1);
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}
BENCHMARK(BM_BytePass)->Unit(benchmark::kMillisecond);

void BM_DeepPass(benchmark::State& state) {
    const TPixmap& source = FloatCross();
    const PixmapRef panorama = TPixmap::Create(kWidth, kWidth / 2, PIXEL_RGBA_FLOAT, kRowAlignment);
    for (auto _ : state) {
        RunDeepPixelPass(source, kFace, *panorama, 1);
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}
BENCHMARK(BM_DeepPass)->Unit(benchmark::kMillisecond);

// One scalar sample and one whole-texel copy per pixel.
void BM_ScalarDeepPass(benchmark::State& state) {
    const TPixmap& source = FloatCross();
    const PixmapRef panorama = TPixmap::Create(kWidth, kWidth / 2, PIXEL_RGBA_FLOAT, kRowAlignment);
    for (auto _ : state) {
        for (int y = 0; y < kWidth / 2; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const CrossSampleResult sample = CrossSample(x, y, kFace, kWidth);
                std::memcpy(PixelPtr(*panorama, PanoramaColumn(x, kWidth), y),
                            PixelPtr(source, sample.sx, sample.sy), 16);
            }
        }
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}
BENCHMARK(BM_ScalarDeepPass)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TRatioReporter reporter({
        {"deep pass / 8-bit pass", "BM_DeepPass", "BM_BytePass", 1.3},
        {"scalar deep pass / deep pass", "BM_ScalarDeepPass", "BM_DeepPass", 0},
        {"scalar deep pass / 8-bit pass", "BM_ScalarDeepPass", "BM_BytePass", 0},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
