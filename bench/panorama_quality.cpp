// panorama_quality: the pieces of the measured-quality benchmark
// (bench/compare_quality_with_ffmpeg.sh runs them).
//   truth OUTPUT.png WIDTH SAMPLES AVERAGING
//                                         the scene's true panorama, SAMPLES^2 per pixel
//   cross OUTPUT.png FACE_SIZE LAYOUT AVERAGING
//                                         the sample cube map with texels addressed by
//                                         their centres (what the centred geometry reads)
// AVERAGING is linear (the mean of the light the samples stand for) or codes (of
// the sRGB codes as they are, the bundled sample's way).
//   score TRUTH.png FACE_SIZE IMAGE...    PSNR of each panorama against the truth,
//                                         whole and within 1.5 texels of a face edge
//   score-cube TRUTH.png FACE_SIZE IMAGE...
//                                         PSNR of each c6x1 cube map against the true
//                                         one, whole and within 1.5 texels of a face edge
//   crop OUTPUT.png IMAGE...              the panoramas around the lower front-right
//                                         cube corner, side by side, enlarged
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/cube_faces.h"
#include "image/loader.h"
#include "image/png_writer.h"
#include "tools/image_score.h"
#include "tools/panorama_truth.h"
#include "tools/sample_cross.h"
#include "tools/seam_mask.h"
#include "tools/zoomed_crops.h"

namespace {

constexpr const char* kUsage =
    "usage: panorama_quality truth OUTPUT.png WIDTH SAMPLES linear|codes\n"
    "       panorama_quality cross OUTPUT.png FACE_SIZE LAYOUT linear|codes\n"
    "       panorama_quality score TRUTH.png FACE_SIZE IMAGE...\n"
    "       panorama_quality score-cube TRUTH.png FACE_SIZE IMAGE...\n"
    "       panorama_quality crop OUTPUT.png IMAGE...\n";

// The sample's own cross is rendered with 3 x 3 directions per texel.
constexpr int kCrossSamplesPerAxis = 3;
// Close-ups: 96 x 96 panorama pixels around the corner, each shown 4 x 4.
constexpr int kCropSize = 96;
constexpr int kCropZoom = 4;
constexpr int kCropGap = 8;

struct Failure {
    std::string text;
};

int Number(const char* text, int low, int high, const char* what) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high) {
        throw Failure{std::string(what) + " '" + text + "' is not an integer from " +
                      std::to_string(low) + " to " + std::to_string(high)};
    }
    return static_cast<int>(value);
}

SampleAveraging AveragingNamed(const std::string& name) {
    if (name == "linear") return SampleAveraging::kLinearLight;
    if (name == "codes") return SampleAveraging::kCodes;
    throw Failure{"averaging '" + name + "' is neither linear nor codes"};
}

PixmapRef Load(const std::string& name) {
    LoadFailure failure;
    PixmapRef image = LoadPixmapFromUrl(name, &failure);
    if (!image) {
        throw Failure{DescribeLoadFailure(name, failure)};
    }
    return image;
}

void Save(const TPixmap& image, const std::string& name) {
    if (SavePixmapAsPng(image, name, 6) != 1) {
        throw Failure{"cannot write '" + name + "'"};
    }
}

// Panoramas of one W x W/2 size, W even.
std::vector<PixmapRef> LoadPanoramas(char** names, int count) {
    std::vector<PixmapRef> images;
    for (int i = 0; i < count; ++i) {
        images.push_back(Load(names[i]));
        const TPixmap& image = *images.back();
        if (image.width % 2 != 0 || image.height != image.width / 2 ||
            image.width != images.front()->width) {
            throw Failure{std::string(names[i]) + ": " + std::to_string(image.width) + " x " +
                          std::to_string(image.height) + " is not the panorama size of " +
                          names[0]};
        }
    }
    return images;
}

int Truth(int argc, char** argv) {
    if (argc != 6) throw Failure{kUsage};
    const int width = Number(argv[3], 2, 16384, "width");
    if (width % 2 != 0) throw Failure{"width " + std::to_string(width) + " is not even"};
    const int samples = Number(argv[4], 1, 64, "samples per axis");
    const SampleAveraging averaging = AveragingNamed(argv[5]);
    const auto start = std::chrono::steady_clock::now();
    const PixmapRef truth = RenderTruePanorama(
        width, samples, averaging, static_cast<int>(std::thread::hardware_concurrency()));
    Save(*truth, argv[2]);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "%s: %d x %d, %d x %d samples per pixel, %.1f s\n", argv[2], width,
                 width / 2, samples, samples, took.count());
    return 0;
}

int Cross(int argc, char** argv) {
    if (argc != 6) throw Failure{kUsage};
    const int s = Number(argv[3], 1, 4096, "face size");
    const std::optional<CubeLayout> named = CubeLayoutNamed(argv[4]);
    if (!named || *named == CubeLayout::kFaces) {
        throw Failure{std::string("no single-image layout '") + argv[4] + "'"};
    }
    const CubeLayout layout = *named;
    const CubeFaces cross{CubeLayout::kHcross,
                          s,
                          {RenderSampleCross(s, kCrossSamplesPerAxis, TexelPlacement::kTexelCentres,
                                             AveragingNamed(argv[5]))}};
    Save(layout == CubeLayout::kHcross ? *cross.images.front()
                                       : *ArrangeFaces(cross, layout).images.front(),
         argv[2]);
    return 0;
}

std::string Decibels(double value) {
    if (std::isnan(value)) return "-";
    if (std::isinf(value)) return "inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Scores each image from argv[4] on against truth (named by argv[2]), whole and
// over mask, one line each.
int PrintScores(int argc, char** argv, const TPixmap& truth, const std::vector<uint8_t>& mask) {
    for (int i = 4; i < argc; ++i) {
        const PixmapRef image = Load(argv[i]);
        if (image->width != truth.width || image->height != truth.height) {
            throw Failure{std::string(argv[i]) + " is not the size of " + argv[2]};
        }
        const ImageScore score = ScoreImage(*image, truth, mask);
        std::printf("%s %s %s seam-share %.4f\n", argv[i], Decibels(score.whole_db).c_str(),
                    Decibels(score.masked_db).c_str(), score.masked_share);
    }
    return 0;
}

int Score(int argc, char** argv) {
    if (argc < 5) throw Failure{kUsage};
    const PixmapRef truth = LoadPanoramas(argv + 2, 1).front();
    const int s = Number(argv[3], 1, 4096, "face size");
    const std::vector<uint8_t> mask = SeamMask(truth->width, s);
    return PrintScores(argc, argv, *truth, mask);
}

// One byte per texel of a c6x1 cube map of face size s: 1 within texels of
// an edge of its face (texel centres), 0 elsewhere.
std::vector<uint8_t> CubeSeamMask(int s, double texels = 1.5) {
    std::vector<uint8_t> mask(static_cast<size_t>(6) * s * s);
    for (int y = 0; y < s; ++y) {
        for (int x = 0; x < 6 * s; ++x) {
            const int u = x % s;
            const double nearest_edge = std::min({u + 0.5, s - u - 0.5, y + 0.5, s - y - 0.5});
            mask[static_cast<size_t>(y) * 6 * s + x] = nearest_edge <= texels ? 1 : 0;
        }
    }
    return mask;
}

int ScoreCube(int argc, char** argv) {
    if (argc < 5) throw Failure{kUsage};
    const PixmapRef truth = Load(argv[2]);
    const int s = Number(argv[3], 1, 4096, "face size");
    if (truth->width != 6 * s || truth->height != s) {
        throw Failure{std::string(argv[2]) + " is not a c6x1 cube map of face size " +
                      std::to_string(s)};
    }
    const std::vector<uint8_t> mask = CubeSeamMask(s);
    return PrintScores(argc, argv, *truth, mask);
}

int Crop(int argc, char** argv) {
    if (argc < 4) throw Failure{kUsage};
    const std::vector<PixmapRef> images = LoadPanoramas(argv + 3, argc - 3);
    const int width = images.front()->width;
    // Where the front (-Z), right (-X) and down (-Y) faces meet: ground whose grid
    // lines cross all three seams, and the meridian of heading 45 running along the
    // seam of front and right.
    const PanoramaPoint corner = PanoramaPointOf(width, {-1, -1, -1});
    const int size = std::min(kCropSize, width / 2);
    const CropRectangle crop{std::clamp(corner.column - size / 2, 0, width - size),
                             std::clamp(corner.row - size / 2, 0, width / 2 - size), size, size};
    Save(*ZoomedCrops(images, crop, kCropZoom, kCropGap), argv[2]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string command = argc >= 2 ? argv[1] : "";
        if (command == "truth") return Truth(argc, argv);
        if (command == "cross") return Cross(argc, argv);
        if (command == "score") return Score(argc, argv);
        if (command == "score-cube") return ScoreCube(argc, argv);
        if (command == "crop") return Crop(argc, argv);
        std::fputs(kUsage, stderr);
        return 2;
    } catch (const Failure& failure) {
        std::fprintf(stderr, "panorama_quality: %s\n", failure.text.c_str());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "panorama_quality: %s\n", error.what());
        return 1;
    }
}
