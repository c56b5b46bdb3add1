// The filtered panorama pass, one thread, a 2048 x 1024 panorama from a cross of
// face size 512: nearest, bilinear, bicubic and lanczos3, 2 x 2 supersampling,
// and a turned view, against the nearest pass of the same code (the targets:
// bilinear at most 2x, bicubic at most 4x). The pass includes growing the
// faces by their borders, which every conversion pays. The face model's
// per-pixel centred pass (trigonometry for every pixel), which the filtered
// pass's nearest replaces with the same bytes, is timed beside them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/face_pass.h"
#include "tests/support/pass_calls.h"

namespace {

constexpr int kFaceSize = 512;
constexpr int kWidth = 2048;

// A cross whose bytes vary so no two neighbouring reads hit the same value.
const CubeFaces& Faces() {
    static const CubeFaces faces = [] {
        PixmapRef cross = TPixmap::Create(4 * kFaceSize, 3 * kFaceSize, PIXEL_RGB888, 4);
        for (int y = 0; y < cross->height; ++y) {
            uint8_t* row = cross->pixels + static_cast<ptrdiff_t>(y) * cross->pitch;
            for (int i = 0; i < cross->width * 3; ++i) row[i] = static_cast<uint8_t>(i * 7 + y);
        }
        return CubeFaces{CubeLayout::kHcross, kFaceSize, {cross}};
    }();
    return faces;
}

void BM_FilteredPass(benchmark::State& state, SamplingOptions sampling) {
    PixmapRef panorama = TPixmap::Create(kWidth, kWidth / 2, PIXEL_RGB888, 4);
    for (auto _ : state) {
        RunFilteredPanoramaPass(Faces(), sampling, *panorama, 1);
        benchmark::DoNotOptimize(panorama->pixels);
    }
}

void BM_CentredFacePass(benchmark::State& state) {
    PixmapRef panorama = TPixmap::Create(kWidth, kWidth / 2, PIXEL_RGB888, 4);
    for (auto _ : state) {
        RunFacePixelPass(Faces(), PanoramaGeometry::kCentred, *panorama, nullptr);
        benchmark::DoNotOptimize(panorama->pixels);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (const SampleFilter filter : {SampleFilter::kNearest, SampleFilter::kBilinear,
                                      SampleFilter::kBicubic, SampleFilter::kLanczos3}) {
        const std::string name = std::string("BM_FilteredPass/") + SampleFilterName(filter);
        benchmark::RegisterBenchmark(name.c_str(), BM_FilteredPass, SamplingOptions{filter, 1, {}})
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_FilteredPass/bilinear_supersample2", BM_FilteredPass,
                                 SamplingOptions{SampleFilter::kBilinear, 2, {}})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FilteredPass/bilinear_turned", BM_FilteredPass,
                                 SamplingOptions{SampleFilter::kBilinear, 1, {30, 20, 10}})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CentredFacePass", BM_CentredFacePass)
        ->Unit(benchmark::kMillisecond);
    const std::vector<TBenchRatio> ratios = {
        {"nearest / per-pixel centred pass", "BM_FilteredPass/nearest", "BM_CentredFacePass", 0},
        {"bilinear / nearest", "BM_FilteredPass/bilinear", "BM_FilteredPass/nearest", 2},
        {"bicubic / nearest", "BM_FilteredPass/bicubic", "BM_FilteredPass/nearest", 4},
    };
    TRatioReporter reporter(ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
