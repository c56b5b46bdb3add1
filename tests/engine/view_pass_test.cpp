// The views from a panorama and from a cube map through the general pass: a
// colour field that is a function of direction comes out of every projection,
// from either source, as that function of each view pixel's direction; the
// view looks where ffmpeg v360's does and turns with the view; a fisheye's
// outside is black, and transparent in floats, and a lens's edge read back
// shows no seam; any number of threads gives the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/cube_faces.h"
#include "image/pixel_format.h"
#include "image/pixmap.h"
#include "projection/cross_sampler.h"
#include "projection/view_projections.h"
#include "tests/support/cross_fixtures.h"
#include "tests/support/pass_calls.h"

namespace {

// A smooth colour for every direction: 128 + 110 times its unit components.
uint8_t FieldLevel(double component) {
    return static_cast<uint8_t>(std::lround(128 + 110 * component));
}
uint32_t FieldColour(const ViewDirection& d) {
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return 0xFF000000u | static_cast<uint32_t>(FieldLevel(d.x / length)) << 16 |
           static_cast<uint32_t>(FieldLevel(d.y / length)) << 8 | FieldLevel(d.z / length);
}

CubeFaces FieldCube(int s) {
    CubeFaces faces = CreateCubeFaces(CubeLayout::kHcross, s, PIXEL_RGB888);
    for (const CubeFace face : kCubeFaces) {
        for (int v = 0; v < s; ++v) {
            for (int u = 0; u < s; ++u) {
                WriteFaceTexel(
                    faces, face, u, v,
                    FieldColour(DirectionOnFace(face, TexelCentre(u, s), TexelCentre(v, s))));
            }
        }
    }
    return faces;
}

SamplingOptions Bilinear() {
    SamplingOptions sampling;
    sampling.filter = SampleFilter::kBilinear;
    return sampling;
}

TEST(ViewPass, EveryProjectionShowsTheFieldAlongItsPixelsDirections) {
    const CubeFaces cube = FieldCube(128);
    PixmapRef panorama = TPixmap::Create(512, 256, PIXEL_RGB888, kRowAlignment);
    RunFilteredPanoramaPass(cube, Bilinear(), *panorama, 2);
    const ViewFrame frames[] = {
        {ViewProjection::kFlat, 48, 32, 100, 70},
        {ViewProjection::kFisheye, 40, 40, 250, 250},
        {ViewProjection::kCylindrical, 48, 24, 300, 100},
        {ViewProjection::kMercator, 32, 32, 360, 360},
        {ViewProjection::kDualFisheye, 64, 32, 190, 190},
        {ViewProjection::kStereographic, 40, 40, 200, 200},
        {ViewProjection::kEquisolid, 40, 40, 300, 300},
        {ViewProjection::kOrthographic, 40, 32, 180, 144},
        {ViewProjection::kHalfEquirect, 32, 32, 180, 180},
        {ViewProjection::kEquiAngularCube, 48, 32, 360, 360},
    };
    for (const ViewFrame& frame : frames) {
        for (const bool from_panorama : {false, true}) {
            SCOPED_TRACE(std::string(ViewProjectionName(frame.projection)) +
                         (from_panorama ? " from the panorama" : " from the cube"));
            PixmapRef view =
                TPixmap::Create(frame.width, frame.height, PIXEL_RGB888, kRowAlignment);
            if (from_panorama) {
                RunFilteredViewPassFromPanorama(*panorama, frame, Bilinear(), false, false, false,
                                                *view, 3);
            } else {
                RunFilteredViewPass(cube, frame, Bilinear(), false, false, false, *view, 3);
            }
            int worst = 0;
            for (int y = 0; y < frame.height; ++y) {
                for (int x = 0; x < frame.width; ++x) {
                    const std::optional<ViewDirection> d = ViewDirectionOf(frame, x + 0.5, y + 0.5);
                    const uint32_t expected = d ? FieldColour(*d) : 0xFF000000u;
                    const uint32_t got = ReadPixel(*view, x, y);
                    for (int shift = 0; shift < 24; shift += 8) {
                        worst =
                            std::max(worst, std::abs(static_cast<int>((got >> shift) & 255) -
                                                     static_cast<int>((expected >> shift) & 255)));
                    }
                }
            }
            EXPECT_LE(worst, 3);
            // The same bytes on one thread as on three.
            PixmapRef alone =
                TPixmap::Create(frame.width, frame.height, PIXEL_RGB888, kRowAlignment);
            if (from_panorama) {
                RunFilteredViewPassFromPanorama(*panorama, frame, Bilinear(), false, false, false,
                                                *alone, 1);
            } else {
                RunFilteredViewPass(cube, frame, Bilinear(), false, false, false, *alone, 1);
            }
            EXPECT_EQ(FirstDifference(*alone, *view), -1);
        }
    }
}

// A panorama into each view and back: where the view shows a direction, the
// panorama comes back (the smooth field within a few levels); where it does
// not, the pixel is black, and transparent in floats. A view read into a cube
// map shows the field too.
TEST(ViewPass, EveryViewGoesBackIntoAPanoramaWithinItsCoverage) {
    const CubeFaces cube = FieldCube(128);
    PixmapRef panorama = TPixmap::Create(256, 128, PIXEL_RGB888, kRowAlignment);
    RunFilteredPanoramaPass(cube, Bilinear(), *panorama, 2);
    const ViewFrame frames[] = {
        {ViewProjection::kFlat, 160, 120, 100, 80},
        {ViewProjection::kFisheye, 160, 160, 200, 200},
        {ViewProjection::kDualFisheye, 320, 160, 190, 190},
        {ViewProjection::kStereographic, 160, 160, 180, 180},
        {ViewProjection::kEquisolid, 160, 160, 180, 180},
        {ViewProjection::kOrthographic, 160, 160, 180, 180},
        {ViewProjection::kCylindrical, 160, 80, 240, 100},
        {ViewProjection::kMercator, 160, 160, 360, 360},
        {ViewProjection::kHalfEquirect, 160, 160, 180, 180},
        {ViewProjection::kEquiAngularCube, 192, 128, 360, 360},
    };
    for (const ViewFrame& frame : frames) {
        SCOPED_TRACE(ViewProjectionName(frame.projection));
        PixmapRef view = TPixmap::Create(frame.width, frame.height, PIXEL_RGB888, kRowAlignment);
        RunFilteredViewPassFromPanorama(*panorama, frame, Bilinear(), false, false, false, *view,
                                        2);
        PixmapRef back = TPixmap::Create(256, 128, PIXEL_RGB888, kRowAlignment);
        const ViewSource source{*view, frame};
        RunPanoramaFromViewPass(source, Bilinear(), *back, 2);
        int worst = 0;
        int seen = 0;
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 256; ++x) {
                // The direction of panorama pixel x (before PanoramaColumn), y.
                const double lon = -2 * 3.14159265358979323846 * (x + 0.5) / 256;
                const double polar = 3.14159265358979323846 * (y + 0.5) / 128;
                const ViewDirection d{std::cos(lon) * std::sin(polar), std::cos(polar),
                                      std::sin(lon) * std::sin(polar)};
                const int column = PanoramaColumn(x, 256);
                const uint32_t got = ReadPixel(*back, column, y) & 0xFFFFFFu;
                const std::optional<ViewPoint> point = ViewPointOf(frame, d);
                if (!point) {
                    EXPECT_EQ(got, 0u) << x << ", " << y;
                    continue;
                }
                // A pixel or two in from the view's edges (a filter there reads the edge).
                const bool inner = point->x > 2 && point->x < frame.width - 2 && point->y > 2 &&
                                   point->y < frame.height - 2 &&
                                   ViewDirectionOf(frame, point->x + 2, point->y + 2) &&
                                   ViewDirectionOf(frame, point->x - 2, point->y - 2) &&
                                   ViewDirectionOf(frame, point->x + 2, point->y - 2) &&
                                   ViewDirectionOf(frame, point->x - 2, point->y + 2);
                if (!inner) {
                    continue;
                }
                ++seen;
                const uint32_t expected = ReadPixel(*panorama, column, y) & 0xFFFFFFu;
                for (int shift = 0; shift < 24; shift += 8) {
                    worst = std::max(worst, std::abs(static_cast<int>((got >> shift) & 255) -
                                                     static_cast<int>((expected >> shift) & 255)));
                }
            }
        }
        EXPECT_GT(seen, 256 * 128 / 20);
        EXPECT_LE(worst, 6);
    }
}

TEST(ViewPass, AViewSourcesOutsideIsTransparentInFloatsAndFillsACubeMap) {
    // A fisheye of 180 degrees holding one colour: the front half of the
    // sphere. Into a cube map, front is that colour, back transparent.
    const ViewFrame frame{ViewProjection::kFisheye, 32, 32, 180, 180};
    PixmapRef fisheye = TPixmap::Create(32, 32, PIXEL_RGBA_FLOAT, kRowAlignment);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const float texel[4] = {0.5f, 0.25f, 0.75f, 1};
            std::memcpy(PixelPtr(*fisheye, x, y), texel, sizeof texel);
        }
    }
    CubeFaces faces = CreateCubeFaces(CubeLayout::kC6x1, 8, PIXEL_RGBA_FLOAT);
    const ViewSource source{*fisheye, frame, true, true, true};
    RunCubeFromViewPass(source, Bilinear(), faces, 2);
    const auto alpha_at = [&](CubeFace face, int u, int v) {
        const FaceAddress address = AddressOfFace(faces, face);
        float texel[4];
        std::memcpy(texel, address.origin + u * address.step_u + v * address.step_v, sizeof texel);
        return texel[3];
    };
    EXPECT_FLOAT_EQ(alpha_at(CubeFace::kFront, 4, 4), 1);
    EXPECT_FLOAT_EQ(alpha_at(CubeFace::kBack, 4, 4), 0);
    EXPECT_FLOAT_EQ(alpha_at(CubeFace::kLeft, 1, 4), 0);  // beside back
    EXPECT_FLOAT_EQ(alpha_at(CubeFace::kLeft, 6, 4), 1);  // beside front
}

TEST(ViewPass, AFlatViewLooksWhereV360sDoesAndTurnsWithTheView) {
    // A panorama 256 x 128 whose red is its column and green its row.
    PixmapRef panorama = TPixmap::Create(256, 128, PIXEL_RGB888, kRowAlignment);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 256; ++x) {
            WritePixel(
                *panorama, x, y,
                0xFF000000u | static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8);
        }
    }
    struct Case {
        const char* what;
        ViewTurn turn;
        int x, y;         // of the 64 x 64 view, 90 degrees each way
        int column, row;  // of the panorama it shows, within a pixel
    };
    const Case cases[] = {
        {"centre", {}, 32, 32, 128, 64},
        {"left edge", {}, 0, 32, 96, 64},
        {"right edge", {}, 63, 32, 160, 64},
        {"top edge", {}, 32, 0, 128, 32},
        {"yaw 90: the centre looks right", {90, 0, 0}, 32, 32, 192, 64},
        {"pitch 45: the centre looks up", {0, 45, 0}, 32, 32, 128, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SamplingOptions sampling;
        sampling.turn = c.turn;
        PixmapRef view = TPixmap::Create(64, 64, PIXEL_RGB888, kRowAlignment);
        RunFilteredViewPassFromPanorama(*panorama, {ViewProjection::kFlat, 64, 64, 90, 90},
                                        sampling, false, false, false, *view, 1);
        const uint32_t got = ReadPixel(*view, c.x, c.y);
        EXPECT_NEAR(static_cast<int>((got >> 16) & 255), c.column, 1.01);
        EXPECT_NEAR(static_cast<int>((got >> 8) & 255), c.row, 1.01);
    }
}

TEST(ViewPass, AFisheyesOutsideIsBlackAndInFloatsTransparent) {
    const ViewFrame frame{ViewProjection::kFisheye, 16, 16, 180, 180};
    const CubeFaces cube = FieldCube(8);
    PixmapRef bytes = TPixmap::Create(16, 16, PIXEL_RGB888, kRowAlignment);
    RunFilteredViewPass(cube, frame, Bilinear(), false, false, false, *bytes, 2);
    CubeFaces deep = CreateCubeFaces(CubeLayout::kHcross, 8, PIXEL_RGBA_FLOAT);
    for (const CubeFace face : kCubeFaces) {
        const FaceAddress address = AddressOfFace(deep, face);
        for (int v = 0; v < 8; ++v) {
            for (int u = 0; u < 8; ++u) {
                const float texel[4] = {0.5f, 0.25f, 0.75f, 1};
                std::memcpy(address.origin + u * address.step_u + v * address.step_v, texel,
                            sizeof texel);
            }
        }
    }
    SamplingOptions supersampled = Bilinear();
    supersampled.supersample = 4;
    PixmapRef floats = TPixmap::Create(16, 16, PIXEL_RGBA_FLOAT, kRowAlignment);
    RunFilteredViewPass(deep, frame, supersampled, true, true, true, *floats, 2);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const double radius = std::hypot(x + 0.5 - 8, y + 0.5 - 8);
            float texel[4];
            std::memcpy(texel, PixelPtr(*floats, x, y), sizeof texel);
            if (radius > 8 + 0.54) {  // every sample outside
                EXPECT_EQ(ReadPixel(*bytes, x, y) & 0xFFFFFFu, 0u) << x << ", " << y;
                EXPECT_EQ(texel[3], 0) << x << ", " << y;
            } else if (radius < 8 - 0.54) {  // every sample inside
                EXPECT_NE(ReadPixel(*bytes, x, y) & 0xFFFFFFu, 0u) << x << ", " << y;
                EXPECT_FLOAT_EQ(texel[3], 1) << x << ", " << y;
                EXPECT_FLOAT_EQ(texel[0], 0.5f) << x << ", " << y;
            } else if (texel[3] > 0) {  // on the circle: partly covered, its colour kept
                EXPECT_LE(texel[3], 1) << x << ", " << y;
                EXPECT_NEAR(texel[0], 0.5f, 1e-5) << x << ", " << y;
            }
        }
    }
}

TEST(ViewPass, ALensReadBackShowsNoSeamAtItsCircle) {
    // Two white lenses of 180 degrees, black outside their circles as a dual
    // fisheye camera (or v360) writes them: every direction of the panorama
    // is white. A filter reaching past a circle into the black drew a dark
    // seam where the lenses meet, 90 degrees from forward.
    for (const ViewProjection projection :
         {ViewProjection::kDualFisheye, ViewProjection::kFisheye}) {
        const bool dual = projection == ViewProjection::kDualFisheye;
        const int width = dual ? 64 : 32;
        const ViewFrame frame{projection, width, 32, 180, 180};
        PixmapRef lenses = TPixmap::Create(width, 32, PIXEL_RGB888, kRowAlignment);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool inside = std::hypot(x % 32 + 0.5 - 16, y + 0.5 - 16) <= 16;
                WritePixel(*lenses, x, y, inside ? 0xFFFFFFFFu : 0xFF000000u);
            }
        }
        for (const SampleFilter filter : {SampleFilter::kBilinear, SampleFilter::kBicubic}) {
            SamplingOptions sampling;
            sampling.filter = filter;
            PixmapRef panorama = TPixmap::Create(128, 64, PIXEL_RGB888, kRowAlignment);
            RunPanoramaFromViewPass(ViewSource{*lenses, frame}, sampling, *panorama, 2);
            // A single fisheye shows the front half; the back reads black.
            for (int y = 0; y < 64; ++y) {
                for (int x = 0; x < 128; ++x) {
                    const uint32_t colour = ReadPixel(*panorama, x, y) & 0xFFFFFFu;
                    EXPECT_TRUE(colour == 0xFFFFFFu || (!dual && colour == 0))
                        << std::hex << colour << std::dec << " " << ViewProjectionName(projection)
                        << " " << SampleFilterName(filter) << " at " << x << ", " << y;
                }
            }
        }
    }
}

}  // namespace
