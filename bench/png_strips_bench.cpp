// The PNG encoder's two kinds side by side: libpng's one deflate stream against
// the rows deflated in strips on 1, 2, 4 and 8 threads, at level 1 (the
// converter's default), of an 8192 x 4096 panorama into memory (no file system
// in the figures). Wall time, since the strips' point is to spread the work;
// prints "strips / one stream" for each thread count, and the bytes each kind
// wrote. Flags besides Google Benchmark's: --image=PNG, the panorama to encode
// (default: a smooth pattern with a little noise, about as hard to deflate as
// a photograph's sky).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "bench/ratio_reporter.h"
#include "image/loader.h"
#include "image/png_writer.h"
#include "tests/support/collecting_stream.h"

namespace {

std::string image_path;

// Counts the bytes and keeps none.
class CountingStream : public CollectingStream {
  public:
    size_t Write(const void*, size_t size) override {
        written += size;
        return size;
    }
    size_t written = 0;
};

const TPixmap& Panorama() {
    static const PixmapRef panorama = [] {
        if (!image_path.empty()) {
            PixmapRef loaded = LoadPixmapFromUrl(image_path);
            if (loaded) return loaded;
            std::fprintf(stderr, "png_strips_bench: cannot read %s\n", image_path.c_str());
        }
        PixmapRef made = TPixmap::Create(8192, 4096, PIXEL_RGB888, kRowAlignment);
        std::mt19937 random(1);
        for (int y = 0; y < made->height; ++y) {
            uint8_t* row = PixelPtr(*made, 0, y);
            for (int i = 0; i < made->width * 3; ++i) {
                row[i] = static_cast<uint8_t>((i / 3) / 40 + y / 20 + (i % 3) * 60 + random() % 6);
            }
        }
        return made;
    }();
    return *panorama;
}

void Encode(benchmark::State& state, int threads) {
    const TPixmap& panorama = Panorama();
    size_t bytes = 0;
    for (auto _ : state) {
        CountingStream stream;
        SaveFailure failure;
        if (!EncodePng(panorama, {8, PngChannels::kAsPixmap, 1, nullptr, threads}, stream,
                       failure)) {
            state.SkipWithError("the encoder failed");
            return;
        }
        bytes = stream.written;
    }
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_OneStream(benchmark::State& state) { Encode(state, 0); }
void BM_Strips(benchmark::State& state) { Encode(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_OneStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Strips)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void TakeOwnFlags(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--image=", 8) == 0) {
            image_path = argv[i] + 8;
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
    std::vector<TBenchRatio> ratios;
    for (int threads : {1, 2, 4, 8}) {
        const std::string name = "BM_Strips/" + std::to_string(threads) + "/real_time";
        ratios.push_back({"strips on " + std::to_string(threads) + " / one stream", name,
                          "BM_OneStream/real_time", 0});
    }
    TRatioReporter reporter(ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
