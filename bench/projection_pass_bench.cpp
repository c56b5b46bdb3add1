// Each view projection's pass against the panorama-from-cube pass with the
// same filter, one thread, the same number of output pixels (2048 x 1024,
// from a cross of face size 512): every view out of the cube map, and every
// view read back into a panorama. The target: each at most 1.5 times the
// panorama pass. Pixels a view does not see are cheaper, so the views that
// fill their frame (flat, sg, cylindrical, mercator, hequirect, eac) are the
// fair comparisons.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "projection/view_projections.h"
#include "tests/support/pass_calls.h"

namespace {

constexpr int kFaceSize = 512;
constexpr int kWidth = 2048;
constexpr int kHeight = 1024;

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

SamplingOptions With(SampleFilter filter) { return SamplingOptions{filter, 1, {}}; }

void BM_PanoramaFromCube(benchmark::State& state, SampleFilter filter) {
    PixmapRef panorama = TPixmap::Create(kWidth, kHeight, PIXEL_RGB888, 4);
    for (auto _ : state) {
        RunFilteredPanoramaPass(Faces(), With(filter), *panorama, 1);
        benchmark::DoNotOptimize(panorama->pixels);
    }
}

void BM_ViewFromCube(benchmark::State& state, ViewProjection projection, SampleFilter filter) {
    const ViewFrame frame = FrameOf(projection, kWidth, kHeight, {});
    PixmapRef view = TPixmap::Create(kWidth, kHeight, PIXEL_RGB888, 4);
    for (auto _ : state) {
        RunFilteredViewPass(Faces(), frame, With(filter), false, false, false, *view, 1);
        benchmark::DoNotOptimize(view->pixels);
    }
}

// A view made once from the cube, read back into a panorama.
void BM_PanoramaFromView(benchmark::State& state, ViewProjection projection, SampleFilter filter) {
    const ViewFrame frame = FrameOf(projection, kWidth, kHeight, {});
    PixmapRef view = TPixmap::Create(kWidth, kHeight, PIXEL_RGB888, 4);
    RunFilteredViewPass(Faces(), frame, With(filter), false, false, false, *view, 1);
    PixmapRef panorama = TPixmap::Create(kWidth, kHeight, PIXEL_RGB888, 4);
    const ViewSource source{*view, frame};
    for (auto _ : state) {
        RunPanoramaFromViewPass(source, With(filter), *panorama, 1);
        benchmark::DoNotOptimize(panorama->pixels);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::vector<TBenchRatio> ratios;
    for (const SampleFilter filter : {SampleFilter::kBilinear, SampleFilter::kBicubic}) {
        const std::string filter_name = SampleFilterName(filter);
        const std::string reference = "BM_PanoramaFromCube/" + filter_name;
        benchmark::RegisterBenchmark(reference.c_str(), BM_PanoramaFromCube, filter)
            ->Unit(benchmark::kMillisecond);
        for (const ViewProjection projection : AllViewProjections()) {
            const std::string name = std::string("BM_ViewFromCube/") +
                                     ViewProjectionName(projection) + "/" + filter_name;
            benchmark::RegisterBenchmark(name.c_str(), BM_ViewFromCube, projection, filter)
                ->Unit(benchmark::kMillisecond);
            ratios.push_back({std::string(ViewProjectionName(projection)) + " from the cube, " +
                                  filter_name + " / panorama",
                              name, reference, 1.5});
        }
        for (const ViewProjection projection : AllViewProjections()) {
            const std::string name = std::string("BM_PanoramaFromView/") +
                                     ViewProjectionName(projection) + "/" + filter_name;
            benchmark::RegisterBenchmark(name.c_str(), BM_PanoramaFromView, projection, filter)
                ->Unit(benchmark::kMillisecond);
            ratios.push_back({std::string("panorama from ") + ViewProjectionName(projection) +
                                  ", " + filter_name + " / from the cube",
                              name, reference, 1.5});
        }
    }
    TRatioReporter reporter(ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
