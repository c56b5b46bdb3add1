// The filtered passes: values worked out by hand on tiny cubes of one grey level
// per face (filters reading across edges and corners), the nearest pass giving
// the centred geometry's bytes in both directions, a yaw of whole columns
// turning the columns exactly, the turns composing, the directions each turn
// moves, 8-bit clamping, averaging in linear light, filters widening where a
// pixel spans several texels (from cube maps, panoramas and views) and not
// over faces finer than their own spacing (the round trip through faces keeps
// its seams), and the same bytes for any number of threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/face_pass.h"
#include "engine/general_pass.h"
#include "engine/pixel_averages.h"
#include "projection/cross_sampler.h"
#include "sampling/filtered_reads.h"
#include "tests/support/cross_fixtures.h"
#include "tests/support/pass_calls.h"
#include "tools/image_score.h"
#include "tools/seam_mask.h"

namespace {

// Grey levels by CubeFace: right, left, up, down, front, back.
using FaceLevels = std::vector<int>;

PaddedCube<TexelBytes> LevelCube(int s, const FaceLevels& levels, int border) {
    return PaddedCube<TexelBytes>(s, border, [&](CubeFace face, int, int) {
        const auto level = static_cast<uint8_t>(levels[static_cast<size_t>(face)]);
        return TexelBytes{{level, level, level, 255}};
    });
}

CubeFaces LevelFaces(int s, const FaceLevels& levels) {
    CubeFaces faces = CreateCubeFaces(CubeLayout::kHcross, s, PIXEL_RGB888);
    for (const CubeFace face : kCubeFaces) {
        const uint32_t level = static_cast<uint32_t>(levels[static_cast<size_t>(face)]);
        for (int v = 0; v < s; ++v) {
            for (int u = 0; u < s; ++u) {
                WriteFaceTexel(faces, face, u, v, 0xFF000000u | level * 0x10101u);
            }
        }
    }
    return faces;
}

CubeFaces CrossFaces(PixmapRef cross) {
    const int s = FaceSizeOf(*cross);
    return CubeFaces{CubeLayout::kHcross, s, {cross}};
}

PixmapRef Panorama(int width) { return TPixmap::Create(width, width / 2, PIXEL_RGB888, 4); }

PixmapRef PanoramaOf(const CubeFaces& faces, const SamplingOptions& sampling, int width,
                     int jobs = 2) {
    PixmapRef panorama = Panorama(width);
    RunFilteredPanoramaPass(faces, sampling, *panorama, jobs);
    return panorama;
}

int RedAt(const TPixmap& image, int x, int y) { return PixelPtr(image, x, y)[0]; }

TEST(FilteredSampling, HandWorkedValuesAcrossEdgesAndCorners) {
    struct Case {
        const char* what;
        SampleFilter filter;
        int s;
        ViewDirection d;
        FaceLevels levels;  // right, left, up, down, front, back
        float expected;
    };
    const Case cases[] = {
        // Face size 2, the front's centre: position 0.5 across and down.
        {"bilinear inside the front",
         SampleFilter::kBilinear,
         2,
         {0, 0, -1},
         {0, 0, 0, 0, 100, 0},
         100},
        // Catmull-Rom at 0.5 weighs texels -1, 0, 1, 2 by -1/16, 9/16, 9/16, -1/16;
        // the four texels diagonally beyond the corners hold a third of the front.
        {"bicubic, the front alone",
         SampleFilter::kBicubic,
         2,
         {0, 0, -1},
         {0, 0, 0, 0, 100, 0},
         100 * (18.0f / 16) * (18.0f / 16) + 4 * (1.0f / 256) * 100 / 3},
        // Left's texels beyond the front's left edge, and beyond its two left
        // corners the mean of left, front and up (or down).
        {"bicubic, the left beyond the edge",
         SampleFilter::kBicubic,
         2,
         {0, 0, -1},
         {0, 240, 0, 0, 0, 0},
         240 * (-1.0f / 16) * (18.0f / 16 + 2 * (-1.0f / 16) / 3)},
        {"bicubic, up beyond the top edge",
         SampleFilter::kBicubic,
         2,
         {0, 0, -1},
         {0, 0, 240, 0, 0, 0},
         240 * (-1.0f / 16) * (18.0f / 16 + 2 * (-1.0f / 16) / 3)},
        // On the edge between front and left: half of each.
        {"bilinear on the front-left edge",
         SampleFilter::kBilinear,
         2,
         {1, 0, -1},
         {0, 200, 0, 0, 100, 0},
         150},
        {"bilinear on the back-right edge",
         SampleFilter::kBilinear,
         3,
         {-1, 0, 1},
         {30, 0, 0, 0, 0, 90},
         60},
        {"bilinear on the up-back edge",
         SampleFilter::kBilinear,
         4,
         {0, 1, 1},
         {0, 0, 90, 0, 0, 30},
         60},
        // At a corner of the cube, a third of each face meeting there.
        {"bilinear at the left-up-front corner",
         SampleFilter::kBilinear,
         2,
         {1, 1, -1},
         {0, 30, 60, 0, 150, 0},
         80},
        {"bilinear at the right-down-back corner",
         SampleFilter::kBilinear,
         5,
         {-1, -1, 1},
         {30, 0, 0, 60, 0, 150},
         80},
        // Face size 3: the front's centre is texel 1's centre.
        {"lanczos3 at a texel centre",
         SampleFilter::kLanczos3,
         3,
         {0, 0, -1},
         {10, 20, 30, 40, 50, 60},
         50},
        {"nearest", SampleFilter::kNearest, 3, {0.1, 0.2, 1}, {10, 20, 30, 40, 50, 60}, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PaddedCube<TexelBytes> cube = LevelCube(c.s, c.levels, FilterReach(c.filter));
        const FilteredValue value = VisitFilterKernel(
            c.filter, [&]<class Kernel>() { return SampleCube<Kernel>(cube, c.d); });
        EXPECT_NEAR(value.c[0], c.expected, 0.51f);  // the corner mean is rounded to a level
    }
}

TEST(FilteredSampling, PanoramaBorderWrapsAndCrossesThePoles) {
    const int width = 8;
    const int height = width / 2;
    const PaddedPanorama<int> panorama(width, width / 2, 3,
                                       [&](int x, int row) { return row * 100 + x; });
    struct Case {
        int sample, row, expected;
    };
    const Case cases[] = {
        {-1, 0, 7},       {width, 2, 200},      {width + 2, 1, 102},  // around in longitude
        {1, -1, 5},       {6, -2, 102},                               // over the north pole
        {3, height, 307}, {5, height + 2, 101},                       // over the south pole
        {-1, -1, 3},                                                  // both
    };
    for (const Case& c : cases) {
        EXPECT_EQ(panorama.At(c.sample, c.row), c.expected) << c.sample << ", " << c.row;
    }
}

TEST(FilteredPass, NearestGivesTheCentredBytesBothWays) {
    struct Case {
        int s, format, width;
        CubeLayout layout;
    };
    const Case cases[] = {{8, PIXEL_RGB888, 96, CubeLayout::kHcross},
                          {7, PIXEL_GREY8, 130, CubeLayout::kC6x1},
                          {12, PIXEL_RGBA8888, 64, CubeLayout::kVcross}};
    for (const Case& c : cases) {
        SCOPED_TRACE("face size " + std::to_string(c.s));
        const CubeFaces faces = ArrangeFaces(CrossFaces(MakeTestCross(c.s, c.format)), c.layout);
        // The centred geometry pixel by pixel: the texel each pixel's centre falls in.
        PixmapRef expected = Panorama(c.width);
        for (int y = 0; y < c.width / 2; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const CubeTexel texel = CentredCubeTexel(x, y, c.s, c.width);
                WritePixel(*expected, PanoramaColumn(x, c.width), y,
                           ReadFaceTexel(faces, texel.face, texel.u, texel.v));
            }
        }
        EXPECT_EQ(FirstDifference(*PanoramaOf(faces, {}, c.width), *expected), -1);

        CubeFaces expected_back = CreateCubeFaces(CubeLayout::kHcross, c.s, PIXEL_RGB888);
        RunCubePass(*expected, expected_back);
        CubeFaces back = CreateCubeFaces(CubeLayout::kHcross, c.s, PIXEL_RGB888);
        RunFilteredCubePass(*expected, {}, back, 2);
        EXPECT_EQ(FirstDifference(*back.images.front(), *expected_back.images.front()), -1);
    }
}

TEST(FilteredPass, AYawOfWholeColumnsTurnsTheColumnsExactly) {
    const int width = 96;
    const CubeFaces faces = CrossFaces(MakeTestCross(8));
    for (const SampleFilter filter : {SampleFilter::kNearest, SampleFilter::kBicubic}) {
        const PixmapRef plain = PanoramaOf(faces, {filter, 1, {}}, width);
        for (const int columns : {1, 5, 48, 95}) {
            SCOPED_TRACE(std::string(SampleFilterName(filter)) + ", " + std::to_string(columns));
            const PixmapRef turned =
                PanoramaOf(faces, {filter, 1, {columns * 360.0 / width, 0, 0}}, width);
            long long mismatches = 0;
            for (int y = 0; y < width / 2; ++y) {
                for (int x = 0; x < width; ++x) {
                    for (int c = 0; c < 3; ++c) {
                        mismatches += PixelPtr(*turned, x, y)[c] !=
                                      PixelPtr(*plain, (x + columns) % width, y)[c];
                    }
                }
            }
            EXPECT_EQ(mismatches, 0);
        }
    }
}

TEST(FilteredPass, YawHalfATurnIsPitchHalfATurnThenRollHalfATurn) {
    const int width = 128;
    // Smooth faces: a level that grows across and down each face.
    CubeFaces faces = CreateCubeFaces(CubeLayout::kHcross, 16, PIXEL_RGB888);
    for (const CubeFace face : kCubeFaces) {
        for (int v = 0; v < 16; ++v) {
            for (int u = 0; u < 16; ++u) {
                const uint32_t level = static_cast<uint32_t>(static_cast<int>(face) * 30 + u + v);
                WriteFaceTexel(faces, face, u, v, 0xFF000000u | level * 0x10101u);
            }
        }
    }
    const PixmapRef yaw = PanoramaOf(faces, {SampleFilter::kBilinear, 1, {180, 0, 0}}, width);
    const PixmapRef pitch_roll =
        PanoramaOf(faces, {SampleFilter::kBilinear, 1, {0, 180, 180}}, width);
    int worst = 0;
    for (int y = 0; y < width / 2; ++y) {
        for (int x = 0; x < width; ++x) {
            worst = std::max(worst, std::abs(RedAt(*yaw, x, y) - RedAt(*pitch_roll, x, y)));
        }
    }
    EXPECT_LE(worst, 1);
}

TEST(FilteredPass, EachTurnMovesTheViewItsWay) {
    const int width = 64;
    const int height = width / 2;
    // right, left, up, down, front, back
    const CubeFaces faces = LevelFaces(4, {10, 20, 30, 40, 50, 60});
    struct Case {
        const char* what;
        ViewTurn turn;
        int x, y;  // an output pixel
        int level;
    };
    const Case cases[] = {
        {"unturned, the centre looks forward", {}, width / 2, height / 2, 50},
        {"yaw 90, the centre looks right", {90, 0, 0}, width / 2, height / 2, 10},
        {"yaw -90, the centre looks left", {-90, 0, 0}, width / 2, height / 2, 20},
        {"pitch 90, the centre looks up", {0, 90, 0}, width / 2, height / 2, 30},
        {"pitch 90, the top looks back", {0, 90, 0}, 0, 0, 60},
        {"roll 90, the top looks right", {0, 0, 90}, 0, 0, 10},
        {"roll 90, the centre still looks forward", {0, 0, 90}, width / 2, height / 2, 50},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RedAt(*PanoramaOf(faces, {SampleFilter::kNearest, 1, c.turn}, width), c.x, c.y),
                  c.level)
            << c.what;
    }
}

TEST(FilteredPass, FilteredLevelsAreClampedNotWrapped) {
    // A white front among black faces: bicubic overshoots on both sides of its edges.
    const int width = 256;
    const PixmapRef panorama =
        PanoramaOf(LevelFaces(8, {0, 0, 0, 0, 255, 0}), {SampleFilter::kBicubic, 1, {}}, width);
    const double kPi = 3.14159265358979323846;
    for (int y = 0; y < width / 2; ++y) {
        for (int x = 0; x < width; ++x) {
            const double lon = -2 * kPi * (x + 0.5) / width;
            const double lat = kPi * (y + 0.5) / (width / 2);
            const FacePoint point = FacePointOf(
                {std::cos(lon) * std::sin(lat), std::cos(lat), std::sin(lon) * std::sin(lat)});
            // Black faces stay dark up to the edge (at most half the white).
            if (point.face != CubeFace::kFront) {
                ASSERT_LE(RedAt(*panorama, PanoramaColumn(x, width), y), 140) << x << ", " << y;
            }
        }
    }
}

TEST(FilteredPass, SupersamplesAverageInLinearLight) {
    // Texels alternately black and white, far finer than the panorama.
    const int s = 32;
    CubeFaces faces = CreateCubeFaces(CubeLayout::kHcross, s, PIXEL_RGB888);
    for (const CubeFace face : kCubeFaces) {
        for (int v = 0; v < s; ++v) {
            for (int u = 0; u < s; ++u) {
                WriteFaceTexel(faces, face, u, v, (u + v) % 2 == 0 ? 0xFF000000u : 0xFFFFFFFFu);
            }
        }
    }
    const PixmapRef panorama = PanoramaOf(faces, {SampleFilter::kNearest, 8, {}}, 16);
    double sum = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            sum += RedAt(*panorama, x, y);
        }
    }
    // Half the light is sRGB 188; half the code values would be 128.
    EXPECT_NEAR(sum / (16 * 8), 188, 12);
}

TEST(FilteredPass, FiltersWidenToAPixelCoarserThanTheTexels) {
    // A checkerboard of single texels under a panorama whose pixels span about
    // four of them (pi s / W at a face centre, more towards the corners): a
    // filter widened to the pixel gives about the mean grey everywhere, a texel
    // wide one anything from black to white.
    const int s = 32;
    const int width = 24;
    CubeFaces faces = CreateCubeFaces(CubeLayout::kHcross, s, PIXEL_RGB888);
    PixmapRef cross = TPixmap::Create(4 * s, 3 * s, PIXEL_RGBA_FLOAT, 16);
    for (const CubeFace face : kCubeFaces) {
        const FaceBlock block = CrossBlockOf(face);
        for (int v = 0; v < s; ++v) {
            for (int u = 0; u < s; ++u) {
                const bool white = (u + v) % 2 == 1;
                WriteFaceTexel(faces, face, u, v, white ? 0xFFFFFFFFu : 0xFF000000u);
                const float level = white ? 1.0f : 0.0f;
                const float texel[4] = {level, level, level, 1};
                std::memcpy(PixelPtr(*cross, block.column * s + u, block.row * s + v), texel,
                            sizeof texel);
            }
        }
    }
    struct Case {
        SampleFilter filter;
        bool deep;  // the float pass, colour premultiplied by alpha
    };
    const Case cases[] = {{SampleFilter::kBilinear, false},
                          {SampleFilter::kBicubic, false},
                          {SampleFilter::kLanczos3, false},
                          {SampleFilter::kLanczos3, true}};
    for (const Case& c : cases) {
        const SamplingOptions sampling{c.filter, 1, {}};
        PixmapRef panorama;
        if (c.deep) {
            panorama = TPixmap::Create(width, width / 2, PIXEL_RGBA_FLOAT, 16);
            RunFilteredDeepPass(FacesOfCross(*cross, s), sampling, true, true, *panorama, 2);
        } else {
            panorama = PanoramaOf(faces, sampling, width);
        }
        double most_off = 0;
        for (int y = 0; y < width / 2; ++y) {
            for (int x = 0; x < width; ++x) {
                float level = 0;
                if (c.deep) {
                    std::memcpy(&level, PixelPtr(*panorama, x, y), sizeof level);
                } else {
                    level = RedAt(*panorama, x, y) / 255.0f;
                }
                most_off = std::max(most_off, std::fabs(level - 0.5));
            }
        }
        // Within 5% of the mean (an unwidened filter strays by 20 to 40%).
        EXPECT_LE(most_off, 0.05) << SampleFilterName(c.filter) << (c.deep ? ", deep" : "");
    }
}

TEST(FilteredPass, FiltersWidenFromAPanoramaAndAViewToo) {
    // Checkerboards of single pixels under faces of 8 texels, each spanning
    // many of them: widened, every texel the source shows is about the mean
    // grey (unwidened, anything from black to white).
    const auto checkerboard = [](int width, int height) {
        PixmapRef image = TPixmap::Create(width, height, PIXEL_RGB888, 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                WritePixel(*image, x, y, (x + y) % 2 == 0 ? 0xFF000000u : 0xFFFFFFFFu);
            }
        }
        return image;
    };
    const int s = 8;
    const SamplingOptions bilinear{SampleFilter::kBilinear, 1, {}};
    CubeFaces from_panorama = CreateCubeFaces(CubeLayout::kHcross, s, PIXEL_RGB888);
    RunFilteredCubePass(*checkerboard(256, 128), bilinear, from_panorama, 2);
    const PixmapRef flat_image = checkerboard(256, 256);
    const ViewSource flat{*flat_image, FrameOf(ViewProjection::kFlat, 256, 256, {})};
    CubeFaces from_view = CreateCubeFaces(CubeLayout::kHcross, s, PIXEL_RGB888);
    RunCubeFromViewPass(flat, bilinear, from_view, 2);
    struct Case {
        const char* source;
        const CubeFaces& faces;
        std::vector<CubeFace> seen;
    };
    const Case cases[] = {
        {"panorama", from_panorama, {std::begin(kCubeFaces), std::end(kCubeFaces)}},
        {"flat view", from_view, {CubeFace::kFront}}};
    for (const Case& c : cases) {
        for (const CubeFace face : c.seen) {
            for (int v = 0; v < s; ++v) {
                for (int u = 0; u < s; ++u) {
                    // Half the codes' range, as the filters interpolate codes.
                    const int red =
                        static_cast<int>((ReadFaceTexel(c.faces, face, u, v) >> 16) & 0xFF);
                    EXPECT_NEAR(red, 128, 20)
                        << c.source << ", " << CubeFaceName(face) << " " << u << ", " << v;
                }
            }
        }
    }
}

TEST(FilteredPass, ARoundTripThroughFacesKeepsItsSeams) {
    // A panorama with detail at its own pixels into faces a quarter its width
    // and back into half its width: near the face edges the faces are finer
    // than their own spacing and hold no detail at their texels' scale, so
    // the way back is no further from the panorama's 2 x 2 means on the seams
    // than the unwidened filter (widening by the texels spanned there blurred
    // the seams by several dB).
    const int width = 256;
    const int s = width / 4;
    const int back = width / 2;
    PixmapRef source = TPixmap::Create(width, width / 2, PIXEL_RGB888, 4);
    uint32_t state = 12345;
    for (int y = 0; y < width / 2; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const uint32_t level = 64 + ((state >> 24) & 0x7F);
            WritePixel(*source, x, y, 0xFF000000u | level * 0x10101u);
        }
    }
    PixmapRef truth = TPixmap::Create(back, back / 2, PIXEL_RGB888, 4);
    for (int y = 0; y < back / 2; ++y) {
        for (int x = 0; x < back; ++x) {
            int sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += RedAt(*source, 2 * x + k % 2, 2 * y + k / 2);
            }
            WritePixel(*truth, x, y, 0xFF000000u | static_cast<uint32_t>((sum + 2) / 4) * 0x10101u);
        }
    }
    const std::vector<uint8_t> seams = SeamMask(back, s);
    for (const SampleFilter filter : {SampleFilter::kBilinear, SampleFilter::kBicubic}) {
        const SamplingOptions sampling{filter, 1, {}};
        CubeFaces faces = CreateCubeFaces(CubeLayout::kHcross, s, PIXEL_RGB888);
        RunFilteredCubePass(*source, sampling, faces, 2);
        const PixmapRef widened = PanoramaOf(faces, sampling, back);
        PixmapRef plain = Panorama(back);
        const PaddedCube<TexelBytes> cube(s, FilterReach(filter), [&](CubeFace face, int u, int v) {
            return BytesOf(ReadFaceTexel(faces, face, u, v));
        });
        GeneralPassLoop(PanoramaOutput(*plain, PixelAverage::kBytes, sampling),
                        CubeInput<TexelBytes>{cube, 1}, sampling, PixelAverage(1), 2);
        const double widened_db = ScoreImage(*widened, *truth, seams).masked_db;
        const double plain_db = ScoreImage(*plain, *truth, seams).masked_db;
        EXPECT_GE(widened_db, plain_db - 0.05) << SampleFilterName(filter);
    }
}

TEST(FilteredSampling, APixelWithinATexelKeepsTheKernelsOwnValue) {
    // Spans of at most a texel each way (the pixel turned on the face) give the
    // unwidened filter's value exactly, so upsampling keeps its bytes.
    const PaddedCube<TexelBytes> cube(8, 30, [](CubeFace face, int u, int v) {
        const auto level = static_cast<uint8_t>(37 * u + 11 * v + 50 * static_cast<int>(face));
        return TexelBytes{{level, static_cast<uint8_t>(255 - level), 9, 255}};
    });
    const ViewDirection directions[] = {{0.3, 0.2, -1}, {1, 0.95, -0.99}, {-0.4, -1, 0.7}};
    for (const ViewDirection& d : directions) {
        const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const ViewDirection unit{d.x / length, d.y / length, d.z / length};
        const ViewDirection across{0.01, 0.02, 0.01};
        const ViewDirection down{0.03, -0.05, 0.08};
        const AxisSpans span = FootprintOnFace(FacePointOf(unit).face, unit, across, down, 8);
        ASSERT_LE(std::max(span.u, span.v), 1);
        for (const SampleFilter filter :
             {SampleFilter::kBilinear, SampleFilter::kBicubic, SampleFilter::kLanczos3}) {
            VisitFilterKernel(filter, [&]<class Kernel>() {
                const FilteredValue plain = SampleCube<Kernel>(cube, unit);
                const FilteredValue over = SampleCubeOver<Kernel>(cube, unit, across, down, 8);
                EXPECT_EQ(std::memcmp(plain.c, over.c, sizeof plain.c), 0)
                    << SampleFilterName(filter) << " at " << d.x << ", " << d.y;
            });
        }
    }
}

TEST(FilteredPass, KeptAlphaLeavesNoDarkFringe) {
    // Opaque white everywhere but the front's left half, transparent black.
    const int s = 4;
    PixmapRef cross = TPixmap::Create(4 * s, 3 * s, PIXEL_RGBA_FLOAT, 16);
    for (int y = 0; y < cross->height; ++y) {
        for (int x = 0; x < cross->width; ++x) {
            const bool clear = x >= s && x < s + s / 2 && y >= s && y < 2 * s;
            const float texel[4] = {clear ? 0.0f : 1, clear ? 0.0f : 1, clear ? 0.0f : 1,
                                    clear ? 0.0f : 1};
            std::memcpy(PixelPtr(*cross, x, y), texel, sizeof texel);
        }
    }
    const int width = 64;
    PixmapRef panorama = TPixmap::Create(width, width / 2, PIXEL_RGBA_FLOAT, 16);
    RunFilteredDeepPass(FacesOfCross(*cross, s), {SampleFilter::kBilinear, 1, {}}, true, true,
                        *panorama, 2);
    int partly_clear = 0;
    for (int y = 0; y < width / 2; ++y) {
        for (int x = 0; x < width; ++x) {
            float texel[4];
            std::memcpy(texel, PixelPtr(*panorama, x, y), sizeof texel);
            if (texel[3] > 0.001f) {
                ASSERT_NEAR(texel[0], 1, 1e-5) << x << ", " << y << ", alpha " << texel[3];
            }
            partly_clear += texel[3] > 0.001f && texel[3] < 0.999f;
        }
    }
    EXPECT_GT(partly_clear, 0);
}

TEST(FilteredPass, TheBytesAreTheSameForAnyNumberOfThreads) {
    const CubeFaces faces = CrossFaces(MakeTestCross(8));
    const SamplingOptions sampling{SampleFilter::kLanczos3, 2, {20, -10, 5}};
    const PixmapRef one = PanoramaOf(faces, sampling, 100, 1);
    EXPECT_EQ(FirstDifference(*PanoramaOf(faces, sampling, 100, 3), *one), -1);
    CubeFaces back_one = CreateCubeFaces(CubeLayout::kHcross, 8, PIXEL_RGB888);
    CubeFaces back_three = CreateCubeFaces(CubeLayout::kHcross, 8, PIXEL_RGB888);
    RunFilteredCubePass(*one, sampling, back_one, 1);
    RunFilteredCubePass(*one, sampling, back_three, 3);
    EXPECT_EQ(FirstDifference(*back_one.images.front(), *back_three.images.front()), -1);
}

}  // namespace
