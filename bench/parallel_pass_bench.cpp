// The converter's pass over --jobs threads: RunParallelPixelPass on the sample
// cross (2048 x 1536) into panoramas 2048 to 16384 wide, with 1, 2 and every
// usable core, and the ratio of 2 jobs (and all cores) to 1 at each width. The
// pass is the part the threads share; loading and saving stay sequential per
// file (the whole-process figures are bench/converter_throughput.sh's).
//
// Flags besides Google Benchmark's: --sample=PNG (default: the build's sample).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/parallel_pass.h"
#include "engine/pixel_pass.h"
#include "image/loader.h"
#include "tests/support/pass_calls.h"

namespace {

std::string sample_path = C2L_BENCH_SAMPLE;

const TPixmap* Sample() {
    static const PixmapRef sample = LoadPixmapFromUrl(sample_path);
    return sample.get();
}

// Arguments: panorama width, jobs (0: every usable core).
void BM_ParallelPass(benchmark::State& state) {
    const TPixmap* source = Sample();
    if (source == nullptr || !CrossIsTallEnough(*source)) {
        state.SkipWithError(("cannot load " + sample_path).c_str());
        return;
    }
    const int width = static_cast<int>(state.range(0));
    const int jobs = state.range(1) > 0 ? static_cast<int>(state.range(1)) : UsableCores();
    PixmapRef panorama = TPixmap::Create(width, width / 2, PIXEL_RGB888, kRowAlignment);
    for (auto _ : state) {
        RunParallelPixelPass(*source, FaceSizeOf(*source), *panorama, jobs);
        benchmark::DoNotOptimize(panorama->pixels);
    }
    state.counters["jobs"] = jobs;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(width) * (width / 2));
}
BENCHMARK(BM_ParallelPass)
    ->ArgsProduct({{2048, 4096, 8192, 16384}, {1, 2, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5);

std::vector<TBenchRatio> Ratios() {
    std::vector<TBenchRatio> ratios;
    for (const char* width : {"2048", "4096", "8192", "16384"}) {
        const std::string one =
            std::string("BM_ParallelPass/") + width + "/1/min_time:0.500/real_time";
        const std::string two =
            std::string("BM_ParallelPass/") + width + "/2/min_time:0.500/real_time";
        const std::string all =
            std::string("BM_ParallelPass/") + width + "/0/min_time:0.500/real_time";
        // Read the wall column: the CPU column counts the calling thread alone. On a
        // 2-core machine 2 jobs should take at most 0.6 of 1 job's wall time.
        ratios.push_back({std::string("width ") + width + ": 2 jobs / 1 job", two, one, 0});
        ratios.push_back({std::string("width ") + width + ": every core / 1 job", all, one, 0});
    }
    return ratios;
}

void TakeOwnFlags(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--sample=", 0) == 0) {
            sample_path = arg.substr(9);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
}

}  // namespace

int main(int argc, char** argv) {
    TakeOwnFlags(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    InstallPixmapLoaders();
    TRatioReporter reporter(Ratios());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
