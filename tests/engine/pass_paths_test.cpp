// The general pass on the vector path CUBE2LATLON_CPU names (each ctest entry
// /cpu_PATH) against the scalar path in the same process: every input and
// output, every filter, 8-bit and deep (premultiplied alpha), one sample and
// four, turned (mirrored and offset too) and not, widened and not, gives the very bytes. The
// sources are noise, so a tap, a weight or a face one off shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/cpu_path.h"
#include "engine/cube_faces.h"
#include "engine/sampled_pass.h"
#include "image/pixel_format.h"
#include "image/pixmap.h"
#include "projection/view_rotation.h"
#include "tests/support/cpu_path_skip.h"
#include "tests/support/pass_calls.h"

namespace {

// Noise in every byte; deep texels as floats in [-0.25, 1.25) with alpha in
// [0, 1], some of it 0.
void FillNoise(TPixmap& image, uint32_t seed) {
    // A fixed seed gives each source the same noise on every run, so any byte that differs between
    // the two paths shows up again on the next run.
    std::mt19937 random(seed);
    for (int y = 0; y < image.height; ++y) {
        uint8_t* row = image.pixels + static_cast<ptrdiff_t>(y) * image.pitch;
        // Deep texels are four floats, 16 bytes each, which is why the copy below lands at x * 16.
        if (image.format == PIXEL_RGBA_FLOAT) {
            std::uniform_real_distribution<float> level(-0.25f, 1.25f);
            for (int x = 0; x < image.width; ++x) {
                // A braced list evaluates its elements left to right, so the draws come in the
                // same order on every compiler; alpha is 0 for about one texel in four, whenever
                // random() % 4 is 0.
                float texel[4] = {level(random), level(random), level(random),
                                  random() % 4 == 0 ? 0.0f : level(random) * 0.8f + 0.2f};
                std::memcpy(row + static_cast<ptrdiff_t>(x) * 16, texel, sizeof texel);
            }
        } else {
            // Only width * BytesPerPixel bytes of each row get noise; the padding up to the pitch
            // is left as it is.
            for (int i = 0; i < image.width * BytesPerPixel(image.format); ++i) {
                row[i] = static_cast<uint8_t>(random());
            }
        }
    }
}

// Sources and targets share this choice, so a deep run reads and writes RGBA floats throughout.
int FormatOf(bool deep) { return deep ? PIXEL_RGBA_FLOAT : PIXEL_RGB888; }

// Every row of an image's pixels, without the padding past each row.
std::vector<uint8_t> BytesOf(const TPixmap& image) {
    std::vector<uint8_t> bytes;
    // Counting only width * BytesPerPixel bytes leaves out the padding up to the pitch, so padding
    // the paths treat differently cannot make two equal images compare unequal.
    const size_t row_bytes = static_cast<size_t>(image.width) * BytesPerPixel(image.format);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = image.pixels + static_cast<ptrdiff_t>(y) * image.pitch;
        bytes.insert(bytes.end(), row, row + row_bytes);
    }
    return bytes;
}

constexpr ViewFrame kFisheye{ViewProjection::kFisheye, 40, 36, 200, 200};
constexpr ViewFrame kFlat{ViewProjection::kFlat, 30, 20, 100, 70};

struct Sources {
    CubeFaces cube;
    PixmapRef panorama;
    PixmapRef fisheye;
    // Only the cube's first image is filled; for cube targets Target::Bytes likewise reads only
    // images[0].
    explicit Sources(bool deep)
        : cube(CreateCubeFaces(CubeLayout::kHcross, 24, FormatOf(deep))),
          panorama(TPixmap::Create(96, 48, FormatOf(deep), kRowAlignment)),
          fisheye(TPixmap::Create(kFisheye.width, kFisheye.height, FormatOf(deep), kRowAlignment)) {
        FillNoise(*cube.images[0], 1);
        FillNoise(*panorama, 2);
        FillNoise(*fisheye, 3);
    }
    // Only a view source swaps in the fisheye image and its frame; cube and panorama sources keep
    // the panorama image set here.
    PassSource Of(PassShape shape, bool deep) const {
        PassSource source{shape, &cube, panorama.get(), {}, deep, false, deep};
        if (shape == PassShape::kView) {
            source.image = fisheye.get();
            source.frame = kFisheye;
        }
        return source;
    }
};

// One target of each kind, with its bytes.
struct Target {
    PassShape shape;
    int size;  // a panorama's width, a cube map's face size
    CubeFaces faces;
    PixmapRef image;
    // A panorama target is half as tall as it is wide, so 128 gives 128 x 64; a view target takes
    // kFlat's size, and its size of 0 goes unused.
    Target(PassShape kind, int target_size, bool deep) : shape(kind), size(target_size) {
        if (shape == PassShape::kCubeMap) {
            faces = CreateCubeFaces(CubeLayout::kHcross, size, FormatOf(deep));
        } else if (shape == PassShape::kPanorama) {
            image = TPixmap::Create(size, size / 2, FormatOf(deep), kRowAlignment);
        } else {
            image = TPixmap::Create(kFlat.width, kFlat.height, FormatOf(deep), kRowAlignment);
        }
    }
    PassTarget Of() {
        // Only a view target carries a frame; the others get an empty ViewFrame.
        return {shape, &faces, image.get(), shape == PassShape::kView ? kFlat : ViewFrame{}};
    }
    std::vector<uint8_t> Bytes() const {
        return BytesOf(shape == PassShape::kCubeMap ? *faces.images[0] : *image);
    }
};

// kView breaks out to the return after the switch, so every value of the enum yields a name.
std::string ShapeName(PassShape shape) {
    switch (shape) {
        case PassShape::kCubeMap:
            return "cube";
        case PassShape::kPanorama:
            return "panorama";
        case PassShape::kView:
            break;
    }
    return "view";
}

TEST(GeneralPassPaths, EachCpuPathWritesTheScalarPathsBytes) {
    C2L_SKIP_UNLESS_CPU_PATH_RUNS();
    const CpuPath path = CpuPathCap();
    const SampleFilter filters[] = {SampleFilter::kNearest,   SampleFilter::kBilinear,
                                    SampleFilter::kBicubic,   SampleFilter::kLanczos3,
                                    SampleFilter::kLagrange9, SampleFilter::kSpline16,
                                    SampleFilter::kGaussian,  SampleFilter::kMitchell};
    // One turn sets pitch, two order letters, the mirror and both offsets at once, so a single way
    // covers all of them.
    ViewTurn mirrored;
    mirrored.pitch = 15;
    mirrored.order[0] = 'r';
    mirrored.order[2] = 'y';
    mirrored.mirror_across = true;
    mirrored.offset_right = 0.2;
    mirrored.offset_down = -0.1;
    struct Way {
        int supersample;
        ViewTurn turn;
    };
    // Four ways: plain, supersampled by 2, turned by three angles, and the mirrored, offset turn.
    const Way ways[] = {{1, {}}, {2, {}}, {1, {30, 20, 10}}, {1, mirrored}};
    // Finer than the sources, and coarser (a widened filter).
    const struct {
        PassShape shape;
        int size;
    } targets[] = {{PassShape::kPanorama, 128},
                   {PassShape::kPanorama, 32},
                   {PassShape::kCubeMap, 32},
                   {PassShape::kCubeMap, 8},
                   {PassShape::kView, 0}};
    // The loops run 2 depths × 3 sources × 5 targets × 8 filters × 4 ways, 960 comparisons in all.
    for (const bool deep : {false, true}) {
        const Sources sources(deep);
        for (const PassShape from : {PassShape::kCubeMap, PassShape::kPanorama, PassShape::kView}) {
            for (const auto& to : targets) {
                for (const SampleFilter filter : filters) {
                    for (const Way& way : ways) {
                        const SamplingOptions sampling{filter, way.supersample, way.turn};
                        // Each pair of targets is new, so neither run can see what the other
                        // wrote.
                        Target scalar(to.shape, to.size, deep);
                        Target vector(to.shape, to.size, deep);
                        // The two runs also differ in their last argument, 1 here and 2 below, so
                        // their bytes must match across that as well.
                        RunGeneralPassOnPath(CpuPath::kScalar, sources.Of(from, deep), scalar.Of(),
                                             sampling, 1);
                        RunGeneralPassOnPath(path, sources.Of(from, deep), vector.Of(), sampling,
                                             2);
                        // EXPECT_TRUE on == does not print the byte vectors, so the message names
                        // the case instead.
                        EXPECT_TRUE(scalar.Bytes() == vector.Bytes())
                            << ShapeName(from) << " into " << ShapeName(to.shape) << " " << to.size
                            << (deep ? " deep " : " 8-bit ") << SampleFilterName(filter) << " x"
                            << way.supersample << (IsTurned(way.turn) ? " turned" : "");
                    }
                }
            }
        }
    }
}

}  // namespace
