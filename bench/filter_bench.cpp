// The filtered panorama pass, one thread, a 2048 x 1024 panorama from a cross of
// face size 512: nearest, bilinear, bicubic and lanczos3, 2 x 2 supersampling,
// and a turned view, on every path the processor runs (scalar, avx2, avx512:
// the general pass's run stages, same bytes on each), against the exact pass
// on the same faces (the targets on a vector path: bilinear within 1.8 x,
// bicubic within 2.5 x, lanczos3 within 4 x) and against the scalar path. The
// pass includes growing the faces by their borders, which every conversion
// pays. The face model's per-pixel centred pass (trigonometry for every
// pixel), which the filtered pass's nearest replaces with the same bytes, is
// timed beside them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/cpu_path.h"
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

void BM_FilteredPass(benchmark::State& state, CpuPath path, SamplingOptions sampling) {
    PixmapRef panorama = TPixmap::Create(kWidth, kWidth / 2, PIXEL_RGB888, 4);
    for (auto _ : state) {
        RunGeneralPassOnPath(path, CubeSide(Faces()), PanoramaTarget(*panorama), sampling, 1);
        benchmark::DoNotOptimize(panorama->pixels);
    }
}

// The way back (a panorama into faces of size 512) and a flat view of the
// cube (1024 x 768, 90 degrees across), bicubic: the rows whose positions
// are worked out per sample on every path.
const TPixmap& Panorama() {
    static const PixmapRef panorama = [] {
        PixmapRef made = TPixmap::Create(kWidth, kWidth / 2, PIXEL_RGB888, 4);
        RunExactPass(Faces(), *made, nullptr);
        return made;
    }();
    return *panorama;
}

void BM_BackPass(benchmark::State& state, CpuPath path) {
    CubeFaces faces = CreateCubeFaces(CubeLayout::kHcross, kFaceSize, PIXEL_RGB888);
    for (auto _ : state) {
        RunGeneralPassOnPath(path, PanoramaSide(Panorama()), CubeTarget(faces),
                             SamplingOptions{SampleFilter::kBicubic, 1, {}}, 1);
        benchmark::DoNotOptimize(faces.images[0]->pixels);
    }
}

void BM_FlatView(benchmark::State& state, CpuPath path) {
    const ViewFrame frame{ViewProjection::kFlat, 1024, 768, 90, 73.74};
    PixmapRef view = TPixmap::Create(frame.width, frame.height, PIXEL_RGB888, 4);
    for (auto _ : state) {
        RunGeneralPassOnPath(path, CubeSide(Faces()), ViewTarget(*view, frame),
                             SamplingOptions{SampleFilter::kBicubic, 1, {}}, 1);
        benchmark::DoNotOptimize(view->pixels);
    }
}

void BM_ExactPass(benchmark::State& state) {
    PixmapRef panorama = TPixmap::Create(kWidth, kWidth / 2, PIXEL_RGB888, 4);
    for (auto _ : state) {
        RunExactPass(Faces(), *panorama, nullptr);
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
    struct Case {
        std::string name;
        SamplingOptions sampling;
    };
    std::vector<Case> cases;
    for (const SampleFilter filter : {SampleFilter::kNearest, SampleFilter::kBilinear,
                                      SampleFilter::kBicubic, SampleFilter::kLanczos3}) {
        cases.push_back({SampleFilterName(filter), SamplingOptions{filter, 1, {}}});
    }
    cases.push_back({"bilinear_supersample2", SamplingOptions{SampleFilter::kBilinear, 2, {}}});
    cases.push_back({"bilinear_turned", SamplingOptions{SampleFilter::kBilinear, 1, {30, 20, 10}}});
    std::vector<TBenchRatio> ratios = {
        {"nearest / per-pixel centred pass", "BM_FilteredPass/scalar/nearest", "BM_CentredFacePass",
         0},
    };
    for (const CpuPath path : {CpuPath::kScalar, CpuPath::kAvx2, CpuPath::kAvx512}) {
        if (!ProcessorRunsCpuPath(path) || !CpuPathAllows(path)) {
            continue;
        }
        const std::string prefix = std::string("BM_FilteredPass/") + CpuPathName(path) + "/";
        for (const Case& c : cases) {
            benchmark::RegisterBenchmark((prefix + c.name).c_str(), BM_FilteredPass, path,
                                         c.sampling)
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(
            (std::string("BM_BackPass/") + CpuPathName(path) + "/bicubic").c_str(), BM_BackPass,
            path)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            (std::string("BM_FlatView/") + CpuPathName(path) + "/bicubic").c_str(), BM_FlatView,
            path)
            ->Unit(benchmark::kMillisecond);
        const bool vector = path != CpuPath::kScalar;
        if (vector) {
            const struct {
                const char* label;
                const char* pass;
            } others[] = {{"panorama into faces", "BM_BackPass/"}, {"flat view", "BM_FlatView/"}};
            for (const auto& other : others) {
                ratios.push_back(
                    {std::string(CpuPathName(path)) + " " + other.label + " bicubic / scalar",
                     std::string(other.pass) + CpuPathName(path) + "/bicubic",
                     std::string(other.pass) + "scalar/bicubic", 0});
            }
        }
        const struct {
            const char* filter;
            double target;
        } goals[] = {{"bilinear", 1.8}, {"bicubic", 2.5}, {"lanczos3", 4}};
        for (const auto& goal : goals) {
            ratios.push_back({std::string(CpuPathName(path)) + " " + goal.filter + " / exact",
                              prefix + goal.filter, "BM_ExactPass", vector ? goal.target : 0});
            if (vector) {
                ratios.push_back({std::string(CpuPathName(path)) + " " + goal.filter + " / scalar",
                                  prefix + goal.filter,
                                  std::string("BM_FilteredPass/scalar/") + goal.filter, 0});
            }
        }
    }
    benchmark::RegisterBenchmark("BM_ExactPass", BM_ExactPass)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CentredFacePass", BM_CentredFacePass)
        ->Unit(benchmark::kMillisecond);
    TRatioReporter reporter(ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
