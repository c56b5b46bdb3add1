// The layout table read as sentences (where a face texel lands in each layout),
// the shapes auto detection knows and refuses, and the centred geometry: the
// same faces and orientation as the exact sampler, and its two directions
// inverse to each other.
#include "projection/cube_layouts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "projection/centred_geometry.h"
#include "projection/cross_sampler.h"

namespace {

TEST(CubeLayouts, FaceTexelsLandWhereEachLayoutKeepsThem) {
    struct Case {
        CubeLayout layout;
        CubeFace face;
        int u, v;
        int x, y;  // with face size 4
    };
    const Case cases[] = {
        {CubeLayout::kHcross, CubeFace::kFront, 0, 0, 4, 4},
        {CubeLayout::kHcross, CubeFace::kLeft, 1, 2, 1, 6},
        {CubeLayout::kHcross, CubeFace::kBack, 3, 0, 15, 4},
        {CubeLayout::kHcross, CubeFace::kDown, 0, 3, 4, 11},
        {CubeLayout::kVcross, CubeFace::kUp, 0, 0, 4, 0},
        {CubeLayout::kVcross, CubeFace::kLeft, 0, 0, 0, 4},
        {CubeLayout::kVcross, CubeFace::kRight, 3, 1, 11, 5},
        {CubeLayout::kVcross, CubeFace::kDown, 1, 2, 5, 10},
        // back is turned half a turn: its top-left texel is the bottom-right pixel.
        {CubeLayout::kVcross, CubeFace::kBack, 0, 0, 7, 15},
        {CubeLayout::kVcross, CubeFace::kBack, 3, 3, 4, 12},
        {CubeLayout::kVcross, CubeFace::kBack, 1, 0, 6, 15},
        {CubeLayout::kC6x1, CubeFace::kRight, 0, 0, 0, 0},
        {CubeLayout::kC6x1, CubeFace::kLeft, 0, 0, 4, 0},
        {CubeLayout::kC6x1, CubeFace::kUp, 0, 0, 8, 0},
        {CubeLayout::kC6x1, CubeFace::kDown, 1, 1, 13, 1},
        {CubeLayout::kC6x1, CubeFace::kFront, 0, 0, 16, 0},
        {CubeLayout::kC6x1, CubeFace::kBack, 3, 3, 23, 3},
        {CubeLayout::kC1x6, CubeFace::kRight, 3, 0, 3, 0},
        {CubeLayout::kC1x6, CubeFace::kFront, 2, 1, 2, 17},
        {CubeLayout::kC1x6, CubeFace::kBack, 0, 0, 0, 20},
        {CubeLayout::kC3x2, CubeFace::kLeft, 0, 0, 4, 0},
        {CubeLayout::kC3x2, CubeFace::kUp, 0, 0, 8, 0},
        {CubeLayout::kC3x2, CubeFace::kDown, 0, 0, 0, 4},
        {CubeLayout::kC3x2, CubeFace::kFront, 1, 2, 5, 6},
        {CubeLayout::kC3x2, CubeFace::kBack, 3, 3, 11, 7},
        {CubeLayout::kFaces, CubeFace::kBack, 2, 3, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(CubeLayoutName(c.layout)) + " " + CubeFaceName(c.face) + " (" +
                     std::to_string(c.u) + ", " + std::to_string(c.v) + ")");
        const LayoutPixel pixel = LayoutPixelOf(c.layout, c.face, c.u, c.v, 4);
        EXPECT_EQ(pixel.x, c.x);
        EXPECT_EQ(pixel.y, c.y);
    }
}

TEST(CubeLayouts, EveryLayoutFillsSixDistinctBlocksOfItsGrid) {
    for (const CubeLayout layout : kCubeLayouts) {
        if (layout == CubeLayout::kFaces) {
            continue;
        }
        SCOPED_TRACE(CubeLayoutName(layout));
        const LayoutGrid grid = GridOf(layout);
        bool taken[6][6] = {};
        for (const CubeFace face : kCubeFaces) {
            const FacePlacement place = PlacementOf(layout, face);
            ASSERT_LT(place.column, grid.columns);
            ASSERT_LT(place.row, grid.rows);
            EXPECT_FALSE(taken[place.column][place.row]) << CubeFaceName(face);
            taken[place.column][place.row] = true;
        }
    }
}

TEST(CubeLayouts, TheCrossIsTheSamplersFaceTable) {
    // Each face's hcross block is where the sampler reads the face it is named for.
    const int s = 512;
    struct Case {
        int x, y;
        CubeFace face;
    };
    const Case cases[] = {{0, 0, CubeFace::kUp},         {0, 1023, CubeFace::kDown},
                          {0, 511, CubeFace::kLeft},     {512, 511, CubeFace::kFront},
                          {1024, 511, CubeFace::kRight}, {1536, 511, CubeFace::kBack}};
    for (const Case& c : cases) {
        const CrossSampleResult sample = CrossSample(c.x, c.y, s);
        EXPECT_EQ(CubeFaceOfSampler(sample.face), c.face) << CubeFaceName(c.face);
        const FaceBlock block = CrossBlockOf(c.face);
        EXPECT_EQ(sample.sx / s, block.column);
        EXPECT_EQ(sample.sy / s, block.row);
    }
}

TEST(CubeLayouts, AutoKnowsFiveShapesAndNothingElse) {
    struct Case {
        int width, height;
        std::optional<CubeLayout> layout;
    };
    const Case cases[] = {
        {2048, 1536, CubeLayout::kHcross}, {4, 3, CubeLayout::kHcross},
        {1536, 2048, CubeLayout::kVcross}, {3072, 512, CubeLayout::kC6x1},
        {6, 1, CubeLayout::kC6x1},         {512, 3072, CubeLayout::kC1x6},
        {1536, 1024, CubeLayout::kC3x2},   {2048, 1024, std::nullopt},
        {512, 512, std::nullopt},          {2049, 1536, std::nullopt},
        {2048, 1537, std::nullopt},        {0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LayoutOfShape(c.width, c.height), c.layout) << c.width << " x " << c.height;
    }
    EXPECT_EQ(KnownShapes(), "4:3 hcross, 3:4 vcross, 6:1 c6x1, 1:6 c1x6, 3:2 c3x2");
    for (const CubeLayout layout : kCubeLayouts) {
        EXPECT_EQ(CubeLayoutNamed(CubeLayoutName(layout)), layout);
    }
    EXPECT_EQ(CubeLayoutNamed("auto"), std::nullopt);
}

TEST(CentredGeometry, SeesTheExactGeometrysFacesTheSameWayRound) {
    // Both geometries look the same way from every pixel; they differ only by their
    // scales (half a panorama pixel, s - 1 against s), so a texel index may move by
    // up to two and a face edge by a pixel; a turned or mirrored face would be off by s.
    const int s = 64;
    const int width = 512;
    long long other_face = 0;
    for (int y = 0; y < width / 2; ++y) {
        for (int x = 0; x < width; ++x) {
            const CrossSampleResult exact = CrossSample(x, y, s, width);
            const CubeTexel centred = CentredCubeTexel(x, y, s, width);
            const CubeFace face = CubeFaceOfSampler(exact.face);
            if (face != centred.face) {
                ++other_face;
                continue;
            }
            const FaceBlock block = CrossBlockOf(face);
            ASSERT_LE(std::abs(exact.sx - block.column * s - centred.u), 2) << x << ", " << y;
            ASSERT_LE(std::abs(exact.sy - block.row * s - centred.v), 2) << x << ", " << y;
        }
    }
    EXPECT_LT(other_face, width * width / 2 / 100);
}

TEST(CentredGeometry, ATexelCentreGoesToAPanoramaPixelThatSeesTheSameTexel) {
    // The panorama is fine enough to resolve every texel, even in the face corners.
    const int s = 8;
    const int width = 32 * s;
    for (const CubeFace face : kCubeFaces) {
        for (int v = 0; v < s; ++v) {
            for (int u = 0; u < s; ++u) {
                const PanoramaPixel pixel = CentredPanoramaPixel(face, u, v, s, width);
                ASSERT_GE(pixel.column, 0);
                ASSERT_LT(pixel.column, width);
                ASSERT_GE(pixel.row, 0);
                ASSERT_LT(pixel.row, width / 2);
                const int sample = (pixel.column + width - width / 4) % width;
                const CubeTexel back = CentredCubeTexel(sample, pixel.row, s, width);
                EXPECT_EQ(back.face, face);
                EXPECT_EQ(back.u, u) << CubeFaceName(face) << " (" << u << ", " << v << ")";
                EXPECT_EQ(back.v, v) << CubeFaceName(face) << " (" << u << ", " << v << ")";
            }
        }
    }
}

TEST(CentredGeometry, FaceRowsGiveThePixelOfEachTexel) {
    // Odd and even sizes: an odd face has a texel centre on its middle line.
    for (const int s : {1, 5, 16}) {
        for (const int width : {2, 64, 250}) {
            for (const CubeFace face : kCubeFaces) {
                const CentredFaceRows rows(face, s, width, width / 2);
                std::vector<PanoramaPixel> pixels(s);
                for (int v = 0; v < s; ++v) {
                    rows.Row(v, pixels.data());
                    for (int u = 0; u < s; ++u) {
                        const PanoramaPixel one = CentredPanoramaPixel(face, u, v, s, width);
                        ASSERT_EQ(pixels[u].column, one.column) << CubeFaceName(face) << s;
                        ASSERT_EQ(pixels[u].row, one.row) << CubeFaceName(face) << s;
                    }
                }
            }
        }
    }
}

}  // namespace
