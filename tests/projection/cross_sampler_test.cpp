// Range functions, truncation and the cube-cross sampler against worked cases.
#include "projection/cross_sampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// One MapRange case; the expected value is a long double so each row states the exact result, such
// as 255.5, that the comparison needs.
struct MapRangeCase {
    float value, from_low, from_high, to_low, to_high;
    int clamp;
    long double expected;
};

// A source interval running from 1 down to -1 maps to the target reversed: value 0 lies halfway
// and gives 255.5, while values beyond either end are clamped to 0 or 511 when clamp is 1.
TEST(MapRange, MapsExtrapolatesAndClampsAsDocumented) {
    const MapRangeCase cases[] = {
        {0, 0, 2047, 0, -360, 0, 0},
        {2047, 0, 2047, 0, -360, 0, -360},
        {4094, 0, 2047, 0, -360, 0, -720},  // no clamp: extrapolates linearly
        {-2047, 0, 2047, 0, -360, 0, 360},
        {1, 1, -1, 0, 511, 1, 0},
        {-1, 1, -1, 0, 511, 1, 511},
        {0, 1, -1, 0, 511, 1, 255.5L},
        {1.0000001f, 1, -1, 0, 511, 1, 0},  // slightly below 0 is raised to 0
        {-1.5f, 1, -1, 0, 511, 1, 511},
        {1.5f, 1, -1, 0, 511, 1, 0},
        // Reversed target interval (face size 0): every value gives toLow.
        {1, 1, -1, 0, -1, 1, 0},
        {-1, 1, -1, 0, -1, 1, 0},
        {0.25f, 1, -1, 0, -1, 1, 0},
    };
    for (const MapRangeCase& c : cases) {
        EXPECT_EQ(MapRange(c.value, c.from_low, c.from_high, c.to_low, c.to_high, c.clamp),
                  c.expected)
            << "MapRange(" << c.value << ", " << c.from_low << ", " << c.from_high << ", "
            << c.to_low << ", " << c.to_high << ", " << c.clamp << ")";
    }
}

// With clamp set, a NaN comes out as the low end 0; without it, the NaN passes through unchanged.
TEST(MapRange, ClampedNaNBecomesLowEnd) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(MapRange(nan, 1, -1, 0, 511, 1), 0);
    EXPECT_TRUE(std::isnan(MapRange(nan, 1, -1, 0, 511, 0)));
}

// WrapRange moves a value by one span at most, not by a full modulo: -300 with span 100 gives
// -200, 2049 gives 1, and 2048 stays 2048, so the upper end is kept.
TEST(WrapRange, FoldsBySingleStep) {
    struct Case {
        float value, low, span;
        long double expected;
    };
    const Case cases[] = {
        {-1536, 0, 2048, 512}, {511, 0, 2048, 511}, {2048, 0, 2048, 2048},     {-300, 0, 100, -200},
        {2049, 0, 2048, 1},    {0, 0, 2048, 0},     {-0.5f, 0, 2048, 2047.5L},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WrapRange(c.value, c.low, c.span), c.expected)
            << "WrapRange(" << c.value << ", " << c.low << ", " << c.span << ")";
    }
}

// Truncation, not floor: -2.9 gives -2 where floor would give -3, and -0.9 gives 0.
TEST(TruncateToInt, RoundsTowardZero) {
    EXPECT_EQ(TruncateToInt(-0.9), 0);
    EXPECT_EQ(TruncateToInt(0.9), 0);
    EXPECT_EQ(TruncateToInt(255.99999), 255);
    EXPECT_EQ(TruncateToInt(2.9), 2);
    EXPECT_EQ(TruncateToInt(-2.9), -2);
}

// Each case gives the face, its pixel in the cross image and the panorama column written; x=0 goes
// to column 512 and x=1536 to column 0.
TEST(CrossSample, WorkedCasesAtFaceSize512) {
    struct Case {
        int x, y;
        int face, sx, sy, column;
    };
    const Case cases[] = {
        {0, 0, 2, 767, 255, 512},      // straight up
        {0, 1023, 3, 767, 1279, 512},  // straight down
        {0, 511, 0, 255, 767, 512},     {2047, 511, 0, 255, 767, 511},
        {512, 511, 5, 767, 767, 1024},  {1024, 511, 1, 1279, 767, 1536},
        {1536, 511, 4, 1792, 767, 0},   {100, 300, 0, 336, 563, 612},
        {1800, 900, 3, 693, 1349, 264},
    };
    for (const Case& c : cases) {
        const CrossSampleResult r = CrossSample(c.x, c.y, 512);
        EXPECT_EQ(r.face, c.face) << "x=" << c.x << " y=" << c.y;
        EXPECT_EQ(r.sx, c.sx) << "x=" << c.x << " y=" << c.y;
        EXPECT_EQ(r.sy, c.sy) << "x=" << c.x << " y=" << c.y;
        EXPECT_EQ(PanoramaColumn(c.x), c.column) << "x=" << c.x;
    }
}

// At the top row the direction is the pole whatever the longitude, so all 2048 columns read face 2
// at (767, 255).
TEST(CrossSample, TopRowReadsOnePixelForEveryLongitude) {
    for (int x = 0; x < kPanoramaWidth; ++x) {
        const CrossSampleResult r = CrossSample(x, 0, 512);
        ASSERT_EQ(r.face, 2) << x;
        ASSERT_EQ(r.sx, 767) << x;
        ASSERT_EQ(r.sy, 255) << x;
    }
}

// Strides of 37 and 41 cover a spread grid of pixels rather than all of them.
TEST(CrossSample, FaceSizeZeroReadsOrigin) {
    for (int y = 0; y < kPanoramaHeight; y += 37) {
        for (int x = 0; x < kPanoramaWidth; x += 41) {
            const CrossSampleResult r = CrossSample(x, y, 0);
            ASSERT_EQ(r.sx, 0);
            ASSERT_EQ(r.sy, 0);
        }
    }
}

// block_column and block_row place face f's block in units of s; face 4, for example, covers sx 3s
// to 4s-1 and sy s to 2s-1. With s=1, each block is a single pixel.
TEST(CrossSample, EverySampleStaysInsideItsFaceBlock) {
    const int block_column[6] = {0, 2, 1, 1, 3, 1};
    const int block_row[6] = {1, 1, 0, 2, 1, 1};
    for (int s : {1, 2, 3, 100, 513}) {
        for (int y = 0; y < kPanoramaHeight; y += 7) {
            for (int x = 0; x < kPanoramaWidth; x += 5) {
                const CrossSampleResult r = CrossSample(x, y, s);
                ASSERT_GE(r.sx, block_column[r.face] * s);
                ASSERT_LT(r.sx, block_column[r.face] * s + s);
                ASSERT_GE(r.sy, block_row[r.face] * s);
                ASSERT_LT(r.sy, block_row[r.face] * s + s);
            }
        }
    }
}

// The column is x shifted by 512 modulo the width, so x=1536 writes column 0, and each column is
// hit exactly once.
TEST(PanoramaColumn, WritesEveryColumnOnce) {
    std::vector<int> hits(kPanoramaWidth, 0);
    for (int x = 0; x < kPanoramaWidth; ++x) {
        const int column = PanoramaColumn(x);
        ASSERT_EQ(column, (x + 512) % kPanoramaWidth);
        ++hits[column];
    }
    for (int count : hits) {
        EXPECT_EQ(count, 1);
    }
}

}  // namespace
