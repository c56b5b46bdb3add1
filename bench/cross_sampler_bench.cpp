// The sampler over a whole 2048 x 1024 panorama: the scalar CrossSample pixel by pixel
// against the row samplers on each path this processor runs, whole rows and the
// 64-pixel chunks the pixel pass uses. Reports time per pixel and, for the vector
// paths, the share of pixels handed back to the scalar sampler.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "projection/cross_sampler.h"
#include "projection/cross_sampler_rows.h"

namespace {

constexpr int kWidth = kPanoramaWidth;
constexpr int kHeight = kPanoramaHeight;
constexpr double kPixels = static_cast<double>(kWidth) * kHeight;

void ReportPerPixel(benchmark::State& state, int64_t recomputed) {
    state.counters["per_pixel"] = benchmark::Counter(
        kPixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["scalar_share"] =
        benchmark::Counter(static_cast<double>(recomputed) / (kPixels * state.iterations()));
}

void BM_ScalarCrossSample(benchmark::State& state) {
    const int s = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                benchmark::DoNotOptimize(CrossSample(x, y, s));
            }
        }
    }
    ReportPerPixel(state, 0);
}

// The panorama in runs of chunk pixels on the given path.
void SampleInChunks(benchmark::State& state, SamplerPath path, int chunk) {
    if (!SamplerPathRuns(path)) {
        state.SkipWithError("this processor cannot run the path");
        return;
    }
    const int s = static_cast<int>(state.range(0));
    std::vector<int32_t> sx(kWidth);
    std::vector<int32_t> sy(kWidth);
    int64_t recomputed = 0;
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; x += chunk) {
                recomputed += CrossSampleRowOnPath(path, y, x, chunk, s, kWidth, sx.data() + x,
                                                   sy.data() + x);
            }
            benchmark::DoNotOptimize(sx.data());
            benchmark::DoNotOptimize(sy.data());
            benchmark::ClobberMemory();
        }
    }
    ReportPerPixel(state, recomputed);
}

void BM_RowSampler(benchmark::State& state, SamplerPath path) {
    SampleInChunks(state, path, kWidth);
}

void BM_RowSamplerChunks64(benchmark::State& state, SamplerPath path) {
    SampleInChunks(state, path, 64);
}

void BM_RowOffsets(benchmark::State& state, SamplerPath path) {
    if (!SamplerPathRuns(path)) {
        state.SkipWithError("this processor cannot run the path");
        return;
    }
    const int s = static_cast<int>(state.range(0));
    std::vector<int64_t> offsets(kWidth);
    int64_t recomputed = 0;
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            recomputed += CrossSampleRowOffsetsOnPath(path, y, 0, kWidth, s, kWidth, 4 * s * 3, 3,
                                                      offsets.data());
            benchmark::DoNotOptimize(offsets.data());
            benchmark::ClobberMemory();
        }
    }
    ReportPerPixel(state, recomputed);
}

// Face size 512 is the usual 2048-wide cross; 513 has an even index range, where the
// pole rows sit on integer boundaries and the most pixels go back to the scalar path.
BENCHMARK(BM_ScalarCrossSample)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowSampler, avx2, SamplerPath::kAvx2)
    ->Arg(512)
    ->Arg(513)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowSampler, avx512, SamplerPath::kAvx512)
    ->Arg(512)
    ->Arg(513)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowSampler, neon, SamplerPath::kNeon)
    ->Arg(512)
    ->Arg(513)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowSampler, sve, SamplerPath::kSve)
    ->Arg(512)
    ->Arg(513)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowSamplerChunks64, avx2, SamplerPath::kAvx2)
    ->Arg(512)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowSamplerChunks64, avx512, SamplerPath::kAvx512)
    ->Arg(512)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RowOffsets, avx512, SamplerPath::kAvx512)
    ->Arg(512)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
