// Reading every cube-map layout against the cross: the face-model pass (the
// exact geometry, each named cross pixel turned into its texel in the layout)
// against RunPixelPass on the same faces as a horizontal cross, 2048 x 1024
// pixels, at face sizes 512 and 2048. Then the way back: a 4096 x 2048 panorama
// into a c6x1 cube map of face size 1024 (centred geometry, nearest), the pass
// bench/compare_with_ffmpeg.sh --to times as a whole job against ffmpeg.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/face_pass.h"
#include "engine/pixel_pass.h"
#include "projection/cross_sampler.h"
#include "tests/support/pass_calls.h"

namespace {

constexpr int kFaceSizes[] = {512, 2048};
constexpr int kBackFaceSize = 1024;

// A cross whose bytes vary so no two neighbouring reads hit the same value.
PixmapRef MakeCross(int s) {
    PixmapRef cross = TPixmap::Create(4 * s, 3 * s, PIXEL_RGB888, 4);
    for (int y = 0; y < cross->height; ++y) {
        uint8_t* row = cross->pixels + static_cast<ptrdiff_t>(y) * cross->pitch;
        for (int i = 0; i < cross->width * 3; ++i) row[i] = static_cast<uint8_t>(i * 7 + y);
    }
    return cross;
}

// The cross of face size s and its faces in layout, made once each.
const CubeFaces& FacesIn(CubeLayout layout, int s) {
    static std::vector<std::pair<std::pair<int, int>, CubeFaces>> made;
    const std::pair<int, int> key{static_cast<int>(layout), s};
    for (const auto& entry : made) {
        if (entry.first == key) return entry.second;
    }
    const CubeFaces cross{CubeLayout::kHcross, s, {MakeCross(s)}};
    made.emplace_back(key, layout == CubeLayout::kHcross ? cross : ArrangeFaces(cross, layout));
    return made.back().second;
}

TPixmap& Panorama() {
    static const PixmapRef panorama =
        TPixmap::Create(kPanoramaWidth, kPanoramaHeight, PIXEL_RGB888, 4);
    return *panorama;
}

void BM_CrossPass(benchmark::State& state) {
    const int s = static_cast<int>(state.range(0));
    const TPixmap& cross = *FacesIn(CubeLayout::kHcross, s).images.front();
    for (auto _ : state) {
        RunPixelPass(cross, s, Panorama(), nullptr);
        benchmark::DoNotOptimize(Panorama().pixels);
    }
}

void BM_LayoutPass(benchmark::State& state, CubeLayout layout) {
    const int s = static_cast<int>(state.range(0));
    const CubeFaces& faces = FacesIn(layout, s);
    for (auto _ : state) {
        RunFacePixelPass(faces, PanoramaGeometry::kExact, Panorama(), nullptr);
        benchmark::DoNotOptimize(Panorama().pixels);
    }
}

void BM_CubePass(benchmark::State& state) {
    const int s = static_cast<int>(state.range(0));
    static const PixmapRef panorama = [] {
        PixmapRef made = TPixmap::Create(4096, 2048, PIXEL_RGB888, 4);
        RunPixelPass(*FacesIn(CubeLayout::kHcross, 512).images.front(), 512, *made, nullptr);
        return made;
    }();
    CubeFaces faces = CreateCubeFaces(CubeLayout::kC6x1, s, PIXEL_RGB888);
    for (auto _ : state) {
        RunCubePass(*panorama, faces);
        benchmark::DoNotOptimize(faces.images.front()->pixels);
    }
    state.counters["per_texel"] = benchmark::Counter(
        6.0 * s * s, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::string LayoutName(CubeLayout layout, int s) {
    return std::string("BM_LayoutPass/") + CubeLayoutName(layout) + "/" + std::to_string(s);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::vector<TBenchRatio> ratios;
    for (const int s : kFaceSizes) {
        benchmark::RegisterBenchmark("BM_CrossPass", BM_CrossPass)
            ->Arg(s)
            ->Unit(benchmark::kMillisecond);
        for (const CubeLayout layout : kCubeLayouts) {
            if (layout == CubeLayout::kHcross) {
                continue;  // the face-model pass hands a cross to the cross pass
            }
            const std::string name = std::string("BM_LayoutPass/") + CubeLayoutName(layout);
            benchmark::RegisterBenchmark(name.c_str(), BM_LayoutPass, layout)
                ->Arg(s)
                ->Unit(benchmark::kMillisecond);
            ratios.push_back({std::string(CubeLayoutName(layout)) +
                                  " / cross pass (s=" + std::to_string(s) + ")",
                              LayoutName(layout, s), "BM_CrossPass/" + std::to_string(s), 1.05});
        }
    }
    benchmark::RegisterBenchmark("BM_CubePass", BM_CubePass)
        ->Arg(kBackFaceSize)
        ->Unit(benchmark::kMillisecond);
    TRatioReporter reporter(ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
