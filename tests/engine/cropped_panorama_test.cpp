// A cropped panorama's GPano checked against its image (packets set aside
// with a warning, one out of proportion refused, the values that once wrapped
// an int among them), and the partial panorama's passes giving, for crops in
// the middle, across the right edge, at a pole and in panoramas of widths not
// a multiple of 4, the bytes the ordinary passes give from the full panorama
// made with black around the crop, while growing only the crop.
#include "engine/cropped_panorama.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/cropped_panorama_pass.h"
#include "engine/face_pass.h"
#include "image/gpano_xmp.h"
#include "image/pixel_format.h"
#include "tests/support/pass_calls.h"

namespace {

std::string Packet(const std::string& full_width, const std::string& full_height,
                   const std::string& width, const std::string& height, const std::string& left,
                   const std::string& top) {
    return "<rdf:Description GPano:ProjectionType=\"equirectangular\" "
           "GPano:FullPanoWidthPixels=\"" +
           full_width + "\" GPano:FullPanoHeightPixels=\"" + full_height +
           "\" GPano:CroppedAreaImageWidthPixels=\"" + width +
           "\" GPano:CroppedAreaImageHeightPixels=\"" + height +
           "\" GPano:CroppedAreaLeftPixels=\"" + left + "\" GPano:CroppedAreaTopPixels=\"" + top +
           "\"/>";
}

TEST(CroppedPanorama, APacketIsTakenSetAsideOrRefusedByItsImage) {
    struct Case {
        const char* what;
        std::string packet;
        bool named;        // named an equirectangular panorama
        bool cropped;      // read as part of a larger panorama
        const char* said;  // in the warning, or in the refusal when refused
        bool refused;
    } const cases[] = {
        {"a crop of the image's size", Packet("256", "128", "128", "64", "200", "32"), true, true,
         "", false},
        {"a whole panorama resized since", Packet("4000", "2000", "4000", "2000", "0", "0"), true,
         false, "", false},
        {"only the projection", "GPano:ProjectionType='equirectangular'", true, false, "", false},
        {"another projection", "GPano:ProjectionType='cylindrical'", false, false, "", false},
        {"a top that wrapped an int", Packet("256", "128", "128", "64", "64", "2147483600"), false,
         false, "reaches below its full panorama of 256 x 128", false},
        {"a top at the largest int", Packet("256", "128", "128", "64", "64", "2147483647"), false,
         false, "from row 2147483647", false},
        {"a top at the largest 64-bit value",
         Packet("256", "128", "128", "64", "64", "9223372036854775807"), false, false,
         "reaches below", false},
        {"a top past 64 bits", Packet("256", "128", "128", "64", "64", "99999999999999999999"),
         false, false, "GPano:CroppedAreaTopPixels is not a whole number of pixels", false},
        {"a negative left", Packet("256", "128", "128", "64", "-64", "0"), false, false,
         "GPano:CroppedAreaLeftPixels is not a whole number", false},
        {"a fraction", Packet("256.5", "128", "128", "64", "0", "0"), false, false,
         "GPano:FullPanoWidthPixels is not a whole number", false},
        {"a left beyond the width", Packet("256", "128", "128", "64", "256", "0"), false, false,
         "left edge 256 lies beyond", false},
        {"a crop larger than its panorama", Packet("100", "128", "128", "64", "0", "0"), false,
         false, "is larger than its full panorama of 100 x 128", false},
        {"a crop not the image's size", Packet("512", "256", "256", "128", "0", "0"), false, false,
         "its cropped area of 256 x 128 is not the image's 128 x 64", false},
        {"a full panorama 64 times the image", Packet("1024", "512", "128", "64", "0", "0"), true,
         true, "", false},
        {"a full panorama beyond 64 times", Packet("1025", "512", "128", "64", "0", "0"), false,
         false, "full panorama of 1025 x 512 is more than 64 times the 128 x 64 image", true},
        {"the metadata bomb", Packet("65536", "16384", "128", "64", "0", "0"), false, false,
         "full panorama of 65536 x 16384", true},
        {"a vast one whose product passes 64 bits",
         Packet("9223372036854775807", "9223372036854775807", "128", "64", "0", "0"), false, false,
         "more than 64 times", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SourceGPano use = ReadSourceGPano(c.packet, 128, 64, "pano.jpg");
        EXPECT_EQ(use.named_equirectangular, c.named);
        EXPECT_EQ(use.crop.has_value(), c.cropped);
        const std::string& line = c.refused ? use.refusal : use.warning;
        EXPECT_EQ(c.refused ? use.warning : use.refusal, "");
        if (*c.said == '\0') {
            EXPECT_EQ(line, "");
        } else {
            EXPECT_EQ(line.rfind("pano.jpg: its GPano ", 0), 0u) << line;
            EXPECT_NE(line.find(c.said), std::string::npos) << line;
        }
    }
    const SourceGPano crop =
        ReadSourceGPano(Packet("256", "128", "128", "64", "200", "32"), 128, 64, "pano.jpg");
    ASSERT_TRUE(crop.crop.has_value());
    EXPECT_EQ(crop.crop->full_width, 256);
    EXPECT_EQ(crop.crop->full_height, 128);
    EXPECT_EQ(crop.crop->left, 200);
    EXPECT_EQ(crop.crop->top, 32);
}

// A crop of pixels of format (8-bit RGB or deep RGBA floats with alpha) and
// the full panorama made from it the old way: black around it, and in floats
// transparent.
struct Fixture {
    PanoramaCrop crop;
    PixmapRef image;
    PixmapRef full;
};

Fixture Made(const PanoramaCrop& crop, int format) {
    Fixture made{crop, TPixmap::Create(crop.width, crop.height, format, kRowAlignment),
                 TPixmap::Create(crop.full_width, crop.full_height, format, kRowAlignment)};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> level(0, 255);
    std::memset(made.full->pixels, 0, made.full->capacity);
    const int bytes = BytesPerPixel(format);
    for (int y = 0; y < crop.height; ++y) {
        for (int x = 0; x < crop.width; ++x) {
            uint8_t* pixel = PixelPtr(*made.image, x, y);
            if (format == PIXEL_RGBA_FLOAT) {
                const float texel[4] = {level(random) / 255.0f, level(random) / 255.0f,
                                        level(random) / 255.0f, level(random) / 255.0f};
                std::memcpy(pixel, texel, sizeof texel);
            } else {
                WritePixel(*made.image, x, y,
                           0xFF000000u | static_cast<uint32_t>(level(random) << 16 |
                                                               level(random) << 8 | level(random)));
            }
            std::memcpy(PixelPtr(*made.full, (crop.left + x) % crop.full_width, crop.top + y),
                        pixel, static_cast<size_t>(bytes));
        }
    }
    return made;
}

bool SameBytes(const TPixmap& a, const TPixmap& b) {
    const size_t row = static_cast<size_t>(a.width) * BytesPerPixel(a.format);
    for (int y = 0; y < a.height; ++y) {
        if (std::memcmp(PixelPtr(a, 0, y), PixelPtr(b, 0, y), row) != 0) {
            return false;
        }
    }
    return true;
}

TEST(CroppedPanorama, ThePartialPanoramaReadsAsTheFullOneMadeWouldRead) {
    // full width, full height, left, top, width, height
    const PanoramaCrop crops[] = {
        {64, 32, 10, 8, 24, 12},   // in the middle
        {64, 32, 52, 10, 24, 12},  // across the right edge
        {64, 32, 0, 0, 64, 12},    // a band at the north pole, all the way round
        {64, 32, 30, 1, 20, 10},   // near the north pole: its far side reflects in
        {64, 32, 0, 24, 16, 8},    // at the south pole
        {66, 33, 60, 12, 20, 10},  // a width no multiple of 4, across the edge
        {96, 32, 40, 9, 20, 14},   // far from both poles and edges: the crop alone is grown
    };
    struct Sampling {
        const char* what;
        SamplingOptions options;
    };
    std::vector<Sampling> samplings;
    for (const SampleFilter filter : {SampleFilter::kNearest, SampleFilter::kBilinear,
                                      SampleFilter::kBicubic, SampleFilter::kLanczos3}) {
        SamplingOptions plain;
        plain.filter = filter;
        samplings.push_back({SampleFilterName(filter), plain});
        SamplingOptions turned = plain;
        turned.turn = {30, 20, 10};
        turned.supersample = 2;
        samplings.push_back({"turned, 2 x 2", turned});
    }
    for (const PanoramaCrop& crop : crops) {
        for (const int format : {PIXEL_RGB888, PIXEL_RGBA_FLOAT}) {
            const bool deep = format == PIXEL_RGBA_FLOAT;
            SCOPED_TRACE(std::to_string(crop.left) + ", " + std::to_string(crop.top) + " of " +
                         std::to_string(crop.full_width) + (deep ? " deep" : " 8-bit"));
            const Fixture made = Made(crop, format);
            const CroppedPanoramaSource source{*made.image, crop, deep, false, deep};
            const int face_format = deep ? PIXEL_RGBA_FLOAT : PIXEL_RGB888;
            // The nearest way back, at a coarse and a fine face size.
            for (const int s : {5, 24}) {
                CubeFaces full = CreateCubeFaces(CubeLayout::kHcross, s, face_format);
                CubeFaces partial = CreateCubeFaces(CubeLayout::kHcross, s, face_format);
                RunCubePass(*made.full, full, 2);
                RunNearestCubeFromCroppedPanoramaPass(source, partial, 2);
                EXPECT_TRUE(SameBytes(*full.images[0], *partial.images[0])) << "nearest, " << s;
            }
            for (const Sampling& sampling : samplings) {
                SCOPED_TRACE(sampling.what);
                for (const int s : {5, 24}) {
                    CubeFaces full = CreateCubeFaces(CubeLayout::kHcross, s, face_format);
                    CubeFaces partial = CreateCubeFaces(CubeLayout::kHcross, s, face_format);
                    if (deep) {
                        RunFilteredDeepCubePass(*made.full, sampling.options, false, true, full, 2);
                    } else {
                        RunFilteredCubePass(*made.full, sampling.options, full, 2);
                    }
                    RunCubeFromCroppedPanoramaPass(source, sampling.options, partial, 2);
                    EXPECT_TRUE(SameBytes(*full.images[0], *partial.images[0])) << "faces " << s;
                }
                const ViewFrame frame = FrameOf(ViewProjection::kFisheye, 20, 16, {});
                const PixmapRef full = TPixmap::Create(20, 16, face_format, kRowAlignment);
                const PixmapRef partial = TPixmap::Create(20, 16, face_format, kRowAlignment);
                RunFilteredViewPassFromPanorama(*made.full, frame, sampling.options, deep, false,
                                                deep, *full, 2);
                RunViewFromCroppedPanoramaPass(source, frame, sampling.options, *partial, 2);
                EXPECT_TRUE(SameBytes(*full, *partial)) << "fisheye";
            }
        }
    }
}

TEST(CroppedPanorama, OnlyTheCropIsGrown) {
    const auto grown = [](const PanoramaCrop& crop) {
        return PaddedCroppedPanorama<TexelBytes>(
                   crop, 4, [](int, int) { return TexelBytes{}; }, TexelBytes{})
            .Texels();
    };
    // 32 x 16 of a 65536 x 32768 panorama, away from the poles: the crop and
    // its border; near a pole the whole turn of its rows, never the full height.
    EXPECT_EQ(grown({65536, 32768, 1000, 9000, 32, 16}), size_t{(32 + 20) * (16 + 20)});
    EXPECT_EQ(grown({4096, 2048, 1000, 2, 32, 16}), size_t{(4096 + 20) * (16 + 20)});
}

}  // namespace
