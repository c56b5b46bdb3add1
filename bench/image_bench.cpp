// Loading and saving against bare libpng: LoadPixmapFromUrl on the bundled sample
// (2048 x 1536, level 9) and on a large cross (16384 x 12288) beside a minimal
// program doing the same one-call png_read_png (strip 16, expand) from a FILE*,
// and SavePixmapAsPng of a 2048 x 1024 panorama at level 0 beside the same
// one-call png_write_png into a file. Prints "ours / bare libpng" for each; for
// loading also against the bare read into rows of a resident pixmap, which is
// libpng's decoding alone. The save's own filter choice (AVX2 and scalar scores of
// every row) is timed beside it.
//
// Flags besides Google Benchmark's: --sample=PNG (default: the build's
// sample/cubemap1.png), --large=PNG (default: bench-data/cross4096.png in the
// build directory; make it with tools/make_sample_cross PNG 4096).
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/pixel_pass.h"
#include "image/loader.h"
#include "image/png_filter_choice.h"
#include "image/png_writer.h"
#include "projection/cross_sampler.h"
#include "tests/support/pass_calls.h"

namespace {

std::string sample_path = C2L_BENCH_SAMPLE;
std::string large_path = C2L_BENCH_LARGE;
std::string output_directory;

bool Readable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// The reference reader: libpng's one-call read with the loader's two transforms,
// everything released again. With rows null libpng allocates the rows itself (one
// block per row, first touched while decoding); otherwise it decodes into rows.
bool BareLibpngRead(const char* path, png_bytepp rows = nullptr) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        if (rows != nullptr) png_set_rows(png, info, rows);
        png_read_png(png, info, PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_EXPAND, nullptr);
        benchmark::DoNotOptimize(png_get_rows(png, info));
        ok = true;
    }
    if (rows != nullptr) png_set_rows(png, info, nullptr);  // not libpng's to free
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return ok;
}

// Width and height from a PNG's IHDR; false when the file is no PNG.
bool PngSize(const std::string& path, int& width, int& height) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    unsigned char head[24];
    const bool read = std::fread(head, 1, sizeof head, file) == sizeof head;
    std::fclose(file);
    if (!read || png_sig_cmp(head, 0, 8) != 0) return false;
    width = (head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19];
    height = (head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23];
    return true;
}

// The reference writer: the one-call write of an 8-bit RGB image at level 0 with
// libpng's default filters, straight into the named file.
bool BareLibpngWrite(const char* path, const TPixmap& pixmap, png_bytepp rows) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_compression_level(png, 0);
        png_set_IHDR(png, info, pixmap.width, pixmap.height, 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_rows(png, info, rows);
        png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

void Load(benchmark::State& state, const std::string& path) {
    if (!Readable(path)) {
        state.SkipWithError(("cannot read " + path).c_str());
        return;
    }
    for (auto _ : state) {
        PixmapRef pixmap = LoadPixmapFromUrl(path);
        if (!pixmap) {
            state.SkipWithError(("cannot load " + path).c_str());
            return;
        }
        benchmark::DoNotOptimize(pixmap->pixels);
    }
}

void BareLoad(benchmark::State& state, const std::string& path) {
    if (!Readable(path)) {
        state.SkipWithError(("cannot read " + path).c_str());
        return;
    }
    for (auto _ : state) {
        if (!BareLibpngRead(path.c_str())) {
            state.SkipWithError(("libpng cannot read " + path).c_str());
            return;
        }
    }
}

// The same read into a pixmap made the way the loader makes it (format 4, rows
// already resident), per iteration: libpng's own decoding cost with no
// allocation of its own. Needs an 8-bit RGB file, as the sample crosses are.
void BareIntoPixmap(benchmark::State& state, const std::string& path) {
    int width = 0;
    int height = 0;
    if (!PngSize(path, width, height)) {
        state.SkipWithError(("cannot read " + path).c_str());
        return;
    }
    std::vector<png_bytep> rows(height);
    for (auto _ : state) {
        PixmapRef pixmap = TPixmap::Create(width, height, PIXEL_RGB888, kRowAlignment);
        for (int y = 0; y < height; ++y) rows[y] = PixelPtr(*pixmap, 0, y);
        if (!BareLibpngRead(path.c_str(), rows.data())) {
            state.SkipWithError(("libpng cannot read " + path).c_str());
            return;
        }
    }
}

void BM_LoadSample(benchmark::State& state) { Load(state, sample_path); }
void BM_BareLibpngLoadSampleIntoPixmap(benchmark::State& state) {
    BareIntoPixmap(state, sample_path);
}
void BM_BareLibpngLoadLargeIntoPixmap(benchmark::State& state) {
    BareIntoPixmap(state, large_path);
}
void BM_BareLibpngLoadSample(benchmark::State& state) { BareLoad(state, sample_path); }
void BM_LoadLarge(benchmark::State& state) { Load(state, large_path); }
void BM_BareLibpngLoadLarge(benchmark::State& state) { BareLoad(state, large_path); }

BENCHMARK(BM_LoadSample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLibpngLoadSample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLibpngLoadSampleIntoPixmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLarge)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BareLibpngLoadLarge)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BareLibpngLoadLargeIntoPixmap)->Unit(benchmark::kMillisecond)->Iterations(2);

// The panorama of the sample, made once by the real pass so the filters see real
// pixels; a synthetic pattern when the sample cannot be read.
const TPixmap& SamplePanorama() {
    static const PixmapRef panorama = [] {
        PixmapRef result =
            TPixmap::Create(kPanoramaWidth, kPanoramaHeight, PIXEL_RGB888, kRowAlignment);
        PixmapRef source = LoadPixmapFromUrl(sample_path);
        if (source && CrossIsTallEnough(*source)) {
            RunPixelPass(*source, FaceSizeOf(*source), *result, nullptr);
        } else {
            for (size_t i = 0; i < result->capacity; ++i) result->pixels[i] = (i * 13) >> 5;
        }
        return result;
    }();
    return *panorama;
}

void BM_SavePanorama(benchmark::State& state) {
    const TPixmap& panorama = SamplePanorama();
    const std::string path = output_directory + "/latlon.png";
    for (auto _ : state) {
        if (SavePixmapAsPng(panorama, path, 0) != 1) {
            state.SkipWithError(("cannot save " + path).c_str());
            return;
        }
    }
}
BENCHMARK(BM_SavePanorama)->Unit(benchmark::kMillisecond);

void BM_BareLibpngSavePanorama(benchmark::State& state) {
    const TPixmap& panorama = SamplePanorama();
    const std::string path = output_directory + "/bare.png";
    png_bytep rows[kPanoramaHeight];
    for (int y = 0; y < kPanoramaHeight; ++y) rows[y] = PixelPtr(panorama, 0, y);
    for (auto _ : state) {
        if (!BareLibpngWrite(path.c_str(), panorama, rows)) {
            state.SkipWithError(("libpng cannot save " + path).c_str());
            return;
        }
    }
}
BENCHMARK(BM_BareLibpngSavePanorama)->Unit(benchmark::kMillisecond);

// The filter scores of every row of the panorama, as the save works them out.
void ScoreRows(benchmark::State& state, bool avx2) {
    const TPixmap& panorama = SamplePanorama();
    if (avx2 && !PngFilterAvx2Runs()) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    const size_t row_bytes = static_cast<size_t>(panorama.width) * 3;
    for (auto _ : state) {
        for (int y = 1; y < panorama.height; ++y) {
            const uint8_t* row = PixelPtr(panorama, 0, y);
            const uint8_t* above = PixelPtr(panorama, 0, y - 1);
            const PngFilterScores scores = avx2
                                               ? ScorePngRowFiltersAvx2(row, above, row_bytes, 3)
                                               : ScorePngRowFiltersScalar(row, above, row_bytes, 3);
            benchmark::DoNotOptimize(scores);
        }
    }
}
void BM_FilterScoresAvx2(benchmark::State& state) { ScoreRows(state, true); }
void BM_FilterScoresScalar(benchmark::State& state) { ScoreRows(state, false); }
BENCHMARK(BM_FilterScoresAvx2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterScoresScalar)->Unit(benchmark::kMillisecond);

// Takes --sample= and --large= out of argv before Google Benchmark sees it.
void TakeOwnFlags(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--sample=", 0) == 0) {
            sample_path = arg.substr(9);
        } else if (arg.rfind("--large=", 0) == 0) {
            large_path = arg.substr(8);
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
    char directory[] = "/tmp/c2l-image-bench-XXXXXX";
    if (mkdtemp(directory) == nullptr) {
        std::perror("image_bench: mkdtemp");
        return 1;
    }
    output_directory = directory;
    InstallPixmapLoaders();
    TRatioReporter reporter({
        {"load sample: ours / bare libpng", "BM_LoadSample", "BM_BareLibpngLoadSample", 1.15},
        {"load sample: ours / bare libpng into a pixmap", "BM_LoadSample",
         "BM_BareLibpngLoadSampleIntoPixmap", 0},
        {"load large cross: ours / bare libpng", "BM_LoadLarge/iterations:2",
         "BM_BareLibpngLoadLarge/iterations:2", 1.15},
        {"load large cross: ours / bare libpng into a pixmap", "BM_LoadLarge/iterations:2",
         "BM_BareLibpngLoadLargeIntoPixmap/iterations:2", 0},
        {"save panorama: ours / bare libpng", "BM_SavePanorama", "BM_BareLibpngSavePanorama", 0.5},
        {"filter scores: AVX2 / scalar", "BM_FilterScoresAvx2", "BM_FilterScoresScalar", 0},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* name : {"/latlon.png", "/bare.png"}) {
        std::remove((output_directory + name).c_str());
    }
    rmdir(directory);
    return 0;
}
