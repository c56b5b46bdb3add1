// The measuring pieces of the quality benchmark: the true panorama looks where the
// converter's centred geometry looks, the seam mask marks face edges and not face
// centres, the PSNR counts what it should, and the centred sample cube map holds the
// scene at its texel centres.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "projection/centred_geometry.h"
#include "projection/cross_sampler.h"
#include "projection/face_model.h"
#include "tools/image_score.h"
#include "tools/panorama_truth.h"
#include "tools/sample_cross.h"
#include "tools/sample_scene.h"
#include "tools/scene_average.h"
#include "tools/seam_mask.h"

namespace {

// The PSNR expected when the compared pixels match exactly, since their mean squared difference is
// zero.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Builds a width by height RGB888 pixmap with every pixel set to argb; it serves both as the
// reference and as the image that one case then changes.
PixmapRef Filled(int width, int height, uint32_t argb) {
    PixmapRef image = TPixmap::Create(width, height, PIXEL_RGB888, kRowAlignment);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) WritePixel(*image, x, y, argb);
    }
    return image;
}

}  // namespace

TEST(PanoramaTruth, LooksWhereTheCentredGeometryLooksAndFindsItsOwnPixels) {
    constexpr int kWidth = 512, kFaceSize = 64;
    // Rows 3, 20, ..., 241 and columns 0, 13, ..., 507 spread the samples over the panorama
    // without visiting every pixel.
    for (int y = 3; y < kWidth / 2; y += 17) {
        for (int x = 0; x < kWidth; x += 13) {
            const int column = PanoramaColumn(x, kWidth);
            // The 0.5, 0.5 offsets aim the direction at the pixel's centre, which is where the
            // centred geometry looks.
            const ViewDirection d = PanoramaDirection(kWidth, column, y, 0.5, 0.5);
            const FacePoint point = FacePointOf(d);
            const CubeTexel texel = CentredCubeTexel(x, y, kFaceSize, kWidth);
            EXPECT_EQ(point.face, texel.face) << "sample " << x << ", row " << y;
            EXPECT_EQ(TexelIndex(point.au, kFaceSize), texel.u) << "sample " << x << ", row " << y;
            EXPECT_EQ(TexelIndex(point.av, kFaceSize), texel.v) << "sample " << x << ", row " << y;
            // Round trip: the direction has to lead back to the same column and row it came from.
            const PanoramaPoint back = PanoramaPointOf(kWidth, d);
            EXPECT_EQ(back.column, column);
            EXPECT_EQ(back.row, y);
        }
    }
}

TEST(SeamMask, MarksEveryFaceEdgeAndNoFaceCentre) {
    constexpr int kWidth = 1024, kFaceSize = 16;
    const std::vector<uint8_t> mask = SeamMask(kWidth, kFaceSize);
    // Maps a point on a face to its panorama pixel and reads the mask there.
    const auto marked = [&](CubeFace face, double au, double av) {
        const PanoramaPoint p = PanoramaPointOf(kWidth, DirectionOnFace(face, au, av));
        return mask[static_cast<size_t>(p.row) * kWidth + p.column] != 0;
    };
    // Face coordinates a texel apart are 2 / s apart.
    const double inside = 1 - 0.5 * 2 / kFaceSize, outside = 1 - 2.5 * 2 / kFaceSize;
    // With s = 16, inside is 0.9375, half a texel from the edge, and outside is 0.6875, two and a
    // half texels in. Points inside must be marked on all four edges, while the centre and the
    // outside points must not be.
    for (const CubeFace face : kCubeFaces) {
        EXPECT_FALSE(marked(face, 0, 0)) << CubeFaceName(face);
        EXPECT_FALSE(marked(face, outside, 0.3)) << CubeFaceName(face);
        EXPECT_FALSE(marked(face, -0.2, -outside)) << CubeFaceName(face);
        for (const double along : {-0.6, 0.0, 0.7}) {
            EXPECT_TRUE(marked(face, inside, along)) << CubeFaceName(face) << " left " << along;
            EXPECT_TRUE(marked(face, -inside, along)) << CubeFaceName(face) << " right " << along;
            EXPECT_TRUE(marked(face, along, inside)) << CubeFaceName(face) << " top " << along;
            EXPECT_TRUE(marked(face, along, -inside)) << CubeFaceName(face) << " bottom " << along;
        }
        // The corner where two edges meet is marked as well.
        EXPECT_TRUE(marked(face, -inside, -inside)) << CubeFaceName(face) << " corner";
    }
}

TEST(ImageScore, PsnrOfTheWholeImageAndOfTheMaskedPixels) {
    const PixmapRef reference = Filled(4, 2, 0xFF102030);
    // In row-major order this marks pixels (0, 0) and (3, 1): 2 of the 8 pixels, hence the masked
    // share of 0.25.
    const std::vector<uint8_t> mask = {1, 0, 0, 0, 0, 0, 0, 1};
    const std::vector<uint8_t> none(8, 0);
    struct Case {
        const char* what;
        int x, y;
        uint32_t argb;
        double whole_db, masked_db;
    };
    // One channel off by 5 in one of 8 pixels: mean squared difference 25 / 24 over
    // the image, 25 / 6 over the two masked pixels.
    const Case cases[] = {
        {"identical", 0, 0, 0xFF102030, kInfinity, kInfinity},
        {"red off in a masked pixel", 3, 1, 0xFF152030, 10 * std::log10(65025 * 24 / 25.0),
         10 * std::log10(65025 * 6 / 25.0)},
        {"blue off outside the mask", 1, 0, 0xFF10202B, 10 * std::log10(65025 * 24 / 25.0),
         kInfinity},
    };
    // Each case changes one pixel of a fresh copy. 65025 is 255 squared, the peak value squared in
    // the PSNR.
    for (const Case& c : cases) {
        const PixmapRef image = Filled(4, 2, 0xFF102030);
        WritePixel(*image, c.x, c.y, c.argb);
        const ImageScore score = ScoreImage(*image, *reference, mask);
        // EXPECT_DOUBLE_EQ accepts two infinities as equal, so the identical case works.
        EXPECT_DOUBLE_EQ(score.whole_db, c.whole_db) << c.what;
        EXPECT_DOUBLE_EQ(score.masked_db, c.masked_db) << c.what;
        // The share depends only on the mask, so it is the same in every case.
        EXPECT_DOUBLE_EQ(score.masked_share, 0.25) << c.what;
    }
    // An empty mask leaves no pixels to average, so the masked PSNR is NaN rather than infinity.
    EXPECT_TRUE(std::isnan(ScoreImage(*reference, *reference, none).masked_db));
}

TEST(SceneAverage, MeansOfCodesAndOfLight) {
    struct Case {
        std::vector<float> values;  // grey levels, 0 to 1
        SampleAveraging averaging;
        uint32_t grey;
    };
    // Three white and one black sample: a mean code of 0.75 (191.25), or a mean
    // light of 0.75, whose code is 1.055 * 0.75^(1/2.4) - 0.055 = 0.8808 (224.6).
    const Case cases[] = {
        {{0, 1, 1, 1}, SampleAveraging::kCodes, 191},
        {{0, 1, 1, 1}, SampleAveraging::kLinearLight, 225},
        {{0.5f, 0.5f}, SampleAveraging::kLinearLight, 128},
        {{0.02f, 0.02f, 0.02f}, SampleAveraging::kLinearLight, 5},  // the curve's linear foot
        {{1.2f, 1.2f}, SampleAveraging::kLinearLight, 255},         // held to the top code
    };
    // The values are codes. With linear light, equal samples come back as the same code: 0.5 * 255
    // = 127.5 rounds to 128, and 0.02 * 255 = 5.1 gives 5.
    for (const Case& c : cases) {
        SceneAverage average(c.averaging);
        // Equal red, green and blue make each sample grey.
        for (const float value : c.values) average.Add({value, value, value});
        // The expected colour is opaque, with the grey level in each of the three channels.
        EXPECT_EQ(average.Argb(), 0xFF000000u | c.grey << 16 | c.grey << 8 | c.grey)
            << c.values.size() << " samples, first " << c.values.front();
    }
}

TEST(SampleCross, TexelCentredFacesHoldTheSceneAtTheirTexelCentres) {
    constexpr int kFaceSize = 8;
    // The faces are placed so that their texel centres, not their edges, fall on the sampled
    // positions.
    const PixmapRef cross = RenderSampleCross(kFaceSize, 1, TexelPlacement::kTexelCentres);
    for (const CubeFace face : kCubeFaces) {
        // The face's block in the cross: a texel's pixel is the block position times the face
        // size, plus u and v.
        const FaceBlock block = CrossBlockOf(face);
        for (int v = 0; v < kFaceSize; ++v) {
            for (int u = 0; u < kFaceSize; ++u) {
                // The direction through the centre of texel (u, v) on this face.
                const ViewDirection d =
                    DirectionOnFace(face, TexelCentre(u, kFaceSize), TexelCentre(v, kFaceSize));
                const SceneColour c = ShadeDirection(d.x, d.y, d.z);
                // Turns a 0 to 1 channel into an 8-bit code by rounding, so the cross has to hold
                // exactly the rounded shade.
                const auto channel = [](float value) {
                    return static_cast<uint32_t>(std::lround(static_cast<double>(value) * 255));
                };
                const uint32_t expected =
                    0xFF000000u | channel(c.red) << 16 | channel(c.green) << 8 | channel(c.blue);
                EXPECT_EQ(
                    ReadPixel(*cross, block.column * kFaceSize + u, block.row * kFaceSize + v),
                    expected)
                    << CubeFaceName(face) << " texel " << u << ", " << v;
            }
        }
    }
}
