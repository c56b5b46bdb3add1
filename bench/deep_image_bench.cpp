// The deep path's OpenEXR and Radiance codecs on a 2048 x 1536 cross (the
// window program's sample size) and a 2048 x 1024 panorama: our load (whole
// file read, decoded into floats) and save (floats narrowed, written through
// TOutputFile) against OpenEXR's own one-call RgbaInputFile / RgbaOutputFile on
// the same files. Radiance has no library here to compare with: its times are
// printed alone. Each load also reports the process's peak resident memory
// against the decoded float pixmap.
#include <OpenEXR/ImfArray.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/output_target.h"
#include "image/codec_table.h"
#include "image/deep_image.h"
#include "image/deep_loader.h"
#include "image/hdr_codec.h"
#include "image/stream.h"

namespace {

// Set in main to the fresh temporary folder before any benchmark runs; every file path here is
// built on it, and CrossFile's statics read it on their first call.
std::string directory;

// Smooth light with fine structure, as a sky environment has: half and RGBE
// both see varied values.
PixmapRef MakeLight(int width, int height) {
    PixmapRef pixels = TPixmap::Create(width, height, PIXEL_RGBA_FLOAT, kRowAlignment);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float* p = FloatPixel(*pixels, x, y);
            // A bright spot peaking at 4.2 at (900, 300) over a 0.2 floor, falling with squared
            // distance over 20000: 200 pixels away it is 0.2 + 4e^-2, about 0.74.
            const float sky =
                0.2f + 4.0f * std::exp(-((x - 900) * (x - 900) + (y - 300) * (y - 300)) / 20000.0f);
            p[0] = sky * (1.0f + 0.05f * std::sin(x * 0.37f));
            // The green ripple adds 0 to 0.16 in steps of 0.01, since the modulus gives 0 to 16.
            p[1] = sky * 0.9f + 0.01f * ((x * 7 + y * 13) % 17);
            // Blue rises 0.001 per row, from 0.3 at the top to about 1.835 on row 1535.
            p[2] = 0.3f + 0.001f * y;
            p[3] = 1.0f;
        }
    }
    return pixels;
}

std::vector<Imf::Rgba> AsRgba(const TPixmap& pixels) {
    // Row-major, pixel (x, y) at y * width + x; the size_t cast keeps the product out of int.
    std::vector<Imf::Rgba> rgba(static_cast<size_t>(pixels.height) * pixels.width);
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            const float* p = FloatPixel(pixels, x, y);
            rgba[static_cast<size_t>(y) * pixels.width + x] = Imf::Rgba(p[0], p[1], p[2], p[3]);
        }
    }
    return rgba;
}

void BareExrWrite(const std::string& path, const std::vector<Imf::Rgba>& rgba, int width,
                  int height) {
    // WRITE_RGB stores three channels, so the alpha in the buffer is not written.
    Imf::RgbaOutputFile file(path.c_str(), width, height, Imf::WRITE_RGB);
    // Strides count Rgba elements: pixel (x, y) is read from base + x + y * width.
    file.setFrameBuffer(rgba.data(), 1, width);
    file.writePixels(height);
}

double PeakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is taken as kilobytes, so dividing by 1024 gives MiB; it is the process's
    // high-water mark, so it includes the cross building and earlier benchmarks.
    return usage.ru_maxrss / 1024.0;
}

// Control passes both static declarations on the first call, so that call writes both files,
// whichever extension is asked for.
const std::string& CrossFile(const char* extension) {
    static const std::string exr = [] {
        const PixmapRef cross = MakeLight(2048, 1536);
        const std::string path = directory + "/cross.exr";
        BareExrWrite(path, AsRgba(*cross), cross->width, cross->height);
        return path;
    }();
    static const std::string hdr = [] {
        const PixmapRef cross = MakeLight(2048, 1536);
        const std::string path = directory + "/cross.hdr";
        auto stream = OpenCStream(path, "wb");
        SaveFailure failure;
        EncodeHdr(*cross, *stream, failure);
        stream->Close();
        return path;
    }();
    // Only the first character is tested: 'e' gives the OpenEXR file, anything else the Radiance
    // one.
    return extension[0] == 'e' ? exr : hdr;
}

void Load(benchmark::State& state, const char* extension) {
    const std::string& path = CrossFile(extension);
    for (auto _ : state) {
        // A new image each iteration, so every load pays for its own allocation.
        TDeepImage image;
        LoadFailure failure;
        if (!LoadDeepImageFromUrl(path, image, failure)) {
            state.SkipWithError(failure.detail.c_str());
            return;
        }
        benchmark::DoNotOptimize(image.pixels->pixels);
    }
    state.counters["peak_rss_MiB"] = PeakResidentMiB();
    // The pixmap loaded, four floats of 4 bytes per pixel: 2048 * 1536 * 16 bytes is 48 MiB.
    state.counters["decoded_MiB"] = 2048.0 * 1536 * 16 / (1 << 20);
}

void BM_LoadExr(benchmark::State& state) { Load(state, "exr"); }
void BM_LoadHdr(benchmark::State& state) { Load(state, "hdr"); }

void BM_BareOpenExrLoad(benchmark::State& state) {
    const std::string& path = CrossFile("exr");
    for (auto _ : state) {
        Imf::RgbaInputFile file(path.c_str());
        const Imath::Box2i window = file.dataWindow();
        const int width = window.max.x - window.min.x + 1;
        const int height = window.max.y - window.min.y + 1;
        Imf::Array2D<Imf::Rgba> pixels(height, width);
        // The base is shifted so that pixel (min.x, min.y) lands at pixels[0][0]; for a window at
        // the origin the shift is zero.
        file.setFrameBuffer(&pixels[0][0] - window.min.x - window.min.y * width, 1, width);
        file.readPixels(window.min.y, window.max.y);
        benchmark::DoNotOptimize(&pixels[0][0]);
    }
}

const PixmapRef& Panorama() {
    // Made once and shared by all three save benchmarks.
    static const PixmapRef panorama = MakeLight(2048, 1024);
    return panorama;
}

void Save(benchmark::State& state, const TImageCodec& codec, const char* name) {
    OutputFormat format;
    format.codec = &codec;
    const std::string path = directory + name;
    const OutputTarget target{path, path, nullptr};
    for (auto _ : state) {
        SaveFailure failure;
        // Each iteration rewrites the same file.
        if (!SaveDeep(*Panorama(), format, target, failure)) {
            state.SkipWithError("save failed");
            return;
        }
    }
}

void BM_SaveExr(benchmark::State& state) { Save(state, kExrCodec, "/ours.exr"); }
void BM_SaveHdr(benchmark::State& state) { Save(state, kHdrCodec, "/ours.hdr"); }

// The library's one call from pixels it already holds as half: the narrowing
// from float that ours does is not in it.
void BM_BareOpenExrSave(benchmark::State& state) {
    // The narrowing to half happens once here, outside the timed loop.
    const std::vector<Imf::Rgba> rgba = AsRgba(*Panorama());
    for (auto _ : state) {
        BareExrWrite(directory + "/bare.exr", rgba, 2048, 1024);
    }
}

BENCHMARK(BM_LoadExr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOpenExrLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadHdr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveExr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOpenExrSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveHdr)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // mkdtemp fills in the XXXXXX in place, so folder holds the real name afterwards.
    char folder[] = "/tmp/c2l-deep-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        std::perror("deep_image_bench: mkdtemp");
        return 1;
    }
    directory = folder;
    // Each entry names benchmarks by their registered names, so these must match the BENCHMARK
    // registrations above.
    TRatioReporter reporter({
        {"load .exr: ours / OpenEXR RgbaInputFile", "BM_LoadExr", "BM_BareOpenExrLoad", 1.15},
        {"save .exr: ours / OpenEXR RgbaOutputFile", "BM_SaveExr", "BM_BareOpenExrSave", 1.15},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Removes every file any benchmark here may have written, so that rmdir, which needs an empty
    // folder, can succeed.
    for (const char* name : {"/cross.exr", "/cross.hdr", "/ours.exr", "/ours.hdr", "/bare.exr"}) {
        std::remove((directory + name).c_str());
    }
    rmdir(folder);
    return 0;
}
