// The face-model passes: a cross's faces re-arranged into each layout convert to
// the cross pass's bytes, and a panorama turned back into each layout gives the
// faces again (centred geometry, a panorama fine enough to resolve every texel).
#include "engine/face_pass.h"

#include <gtest/gtest.h>

#include "tests/support/cross_fixtures.h"
#include "tests/support/pass_calls.h"

namespace {

// Wraps the cross as a one-image horizontal-cross CubeFaces, with the face size taken from the
// cross itself, so the cross can be passed wherever arranged faces are expected.
CubeFaces CrossFaces(PixmapRef cross) {
    const int s = FaceSizeOf(*cross);
    return CubeFaces{CubeLayout::kHcross, s, {cross}};
}

// The first face texel where a and b differ, as "face (u, v)"; empty when none does.
std::string FirstTexelDifference(const CubeFaces& a, const CubeFaces& b) {
    // Scans face by face, then row by row, so the difference reported is the first in that order;
    // both sides are read with a's face size, so b must have the same size.
    for (const CubeFace face : kCubeFaces) {
        for (int v = 0; v < a.face_size; ++v) {
            for (int u = 0; u < a.face_size; ++u) {
                if (ReadFaceTexel(a, face, u, v) != ReadFaceTexel(b, face, u, v)) {
                    return std::string(CubeFaceName(face)) + " (" + std::to_string(u) + ", " +
                           std::to_string(v) + ")";
                }
            }
        }
    }
    return "";
}

TEST(FacePass, EveryLayoutGivesTheCrossPassBytes) {
    struct Case {
        int face_size;
        int format;
        int width;  // not a multiple of the pass's 64-pixel runs in one case
    };
    // Width 200 ends after three full 64-pixel runs plus 8 pixels, and face size 1 leaves each
    // face a single texel.
    const Case cases[] = {{16, PIXEL_RGB888, 512},
                          {7, PIXEL_GREY8, 200},
                          {12, PIXEL_RGBA8888, 256},
                          {1, PIXEL_RGB888, 64}};
    for (const Case& c : cases) {
        const PixmapRef cross = MakeTestCross(c.face_size, c.format);
        // The expected panorama comes from the cross pass once per case, and every layout is
        // compared with it.
        PixmapRef expected = TPixmap::Create(c.width, c.width / 2, PIXEL_RGB888, 4);
        ASSERT_TRUE(RunPixelPass(*cross, c.face_size, *expected, nullptr));
        for (const CubeLayout layout : kCubeLayouts) {
            SCOPED_TRACE(std::string(CubeLayoutName(layout)) + ", face size " +
                         std::to_string(c.face_size) + ", format " + std::to_string(c.format));
            const CubeFaces faces = ArrangeFaces(CrossFaces(cross), layout);
            PixmapRef panorama = TPixmap::Create(c.width, c.width / 2, PIXEL_RGB888, 4);
            ASSERT_TRUE(RunFacePixelPass(faces, PanoramaGeometry::kExact, *panorama, nullptr));
            // FirstDifference gives -1 when the two images match byte for byte.
            EXPECT_EQ(FirstDifference(*panorama, *expected), -1);
        }
    }
}

TEST(FacePass, StopsWhenAsked) {
    // Static so the captureless lambda can reach it, and reset here because its value would
    // otherwise carry over from an earlier run of this test.
    static int calls = 0;
    calls = 0;
    const CubeFaces faces = ArrangeFaces(CrossFaces(MakeTestCross(8)), CubeLayout::kC6x1);
    PixmapRef panorama = TPixmap::Create(128, 64, PIXEL_RGB888, 4);
    // Asks to stop on the 100th query; the pass must then return false and query no more, leaving
    // the count at exactly 100.
    const StopTest stop_at_100 = [] { return ++calls == 100; };
    EXPECT_FALSE(RunFacePixelPass(faces, PanoramaGeometry::kExact, *panorama, stop_at_100));
    EXPECT_EQ(calls, 100);
}

TEST(FacePass, APanoramaGoesBackToTheFacesInEveryLayout) {
    const int s = 8;
    const PixmapRef cross = MakeTestCross(s);
    // For s = 8 this is 256 x 128, so a face's quarter turn spans 64 columns, or 8 columns per
    // texel.
    PixmapRef panorama = TPixmap::Create(32 * s, 16 * s, PIXEL_RGB888, 4);
    ASSERT_TRUE(
        RunFacePixelPass(CrossFaces(cross), PanoramaGeometry::kCentred, *panorama, nullptr));
    for (const CubeLayout layout : kCubeLayouts) {
        SCOPED_TRACE(CubeLayoutName(layout));
        CubeFaces faces = CreateCubeFaces(layout, s, PIXEL_RGB888);
        RunCubePass(*panorama, faces);
        // Compared texel by texel, since each layout places the faces differently in its images.
        EXPECT_EQ(FirstTexelDifference(faces, CrossFaces(cross)), "");
    }
}

TEST(FacePass, CentredPanoramaOfAnyLayoutIsTheSame) {
    const PixmapRef cross = MakeTestCross(10);
    PixmapRef expected = TPixmap::Create(256, 128, PIXEL_RGB888, 4);
    ASSERT_TRUE(
        RunFacePixelPass(CrossFaces(cross), PanoramaGeometry::kCentred, *expected, nullptr));
    for (const CubeLayout layout : {CubeLayout::kVcross, CubeLayout::kFaces}) {
        PixmapRef panorama = TPixmap::Create(256, 128, PIXEL_RGB888, 4);
        ASSERT_TRUE(RunFacePixelPass(ArrangeFaces(CrossFaces(cross), layout),
                                     PanoramaGeometry::kCentred, *panorama, nullptr));
        EXPECT_EQ(FirstDifference(*panorama, *expected), -1) << CubeLayoutName(layout);
    }
}

}  // namespace
