// The pixel pass against the scalar sampler: every source format, face sizes
// that exercise the edges, and the stop test asked before every single pixel.
#include "engine/pixel_pass.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/cross_fixtures.h"

namespace {

// stop_calls counts the calls made to CountingStopTest during one run, and stop_at_call is the
// call number that answers true; -1 means the test never asks to stop, because the count starts at
// 0 and only rises, so both are reset before every run.
long long stop_calls = 0;
long long stop_at_call = -1;

bool CountingStopTest() {
    ++stop_calls;
    return stop_calls == stop_at_call;
}

TEST(PixelPass, MatchesTheSamplerForEverySourceFormat) {
    struct Case {
        int face_size;
        int format;
    };
    const Case cases[] = {{64, PIXEL_RGB888}, {37, PIXEL_GREY8}, {50, PIXEL_RGBA8888},
                          {16, PIXEL_BGR888}, {1, PIXEL_RGB888}, {513, PIXEL_RGB888}};
    for (const Case& c : cases) {
        SCOPED_TRACE("face size " + std::to_string(c.face_size) + ", format " +
                     std::to_string(c.format));
        // The BGR case builds an RGB cross and then relabels it, so ExpectedPanorama, which is
        // given the relabeled source, is the reference for that format too.
        PixmapRef source =
            MakeTestCross(c.face_size, c.format == PIXEL_BGR888 ? PIXEL_RGB888 : c.format);
        source->format = c.format;  // same bytes read as blue, green, red
        PixmapRef panorama = TPixmap::Create(2048, 1024, PIXEL_RGB888, 4);
        ASSERT_TRUE(RunPixelPass(*source, FaceSizeOf(*source), *panorama, nullptr));
        EXPECT_EQ(FirstDifference(*panorama, *ExpectedPanorama(*source)), -1);
    }
}

TEST(PixelPass, FaceSizeZeroReadsTheFirstPixelEverywhere) {
    PixmapRef source = TPixmap::Create(3, 2, PIXEL_RGB888, 4);
    std::memset(source->pixels, 0, source->capacity);
    WritePixel(*source, 0, 0, 0xFF102030);
    // A 3 x 2 source has a face size of 0 yet still counts as tall enough, so every direction
    // samples the same first pixel.
    ASSERT_EQ(FaceSizeOf(*source), 0);
    ASSERT_TRUE(CrossIsTallEnough(*source));
    PixmapRef panorama = TPixmap::Create(2048, 1024, PIXEL_RGB888, 4);
    ASSERT_TRUE(RunPixelPass(*source, 0, *panorama, nullptr));
    // Checking every 31st row and 29th column keeps the loop short while still touching the whole
    // panorama.
    for (int y = 0; y < 1024; y += 31) {
        for (int x = 0; x < 2048; x += 29) {
            ASSERT_EQ(ReadPixel(*panorama, x, y), 0xFF102030u);
        }
    }
}

TEST(PixelPass, AsksTheStopTestBeforeEveryPixelAndStopsAtOnce) {
    PixmapRef source = MakeTestCross(8);
    PixmapRef panorama = TPixmap::Create(2048, 1024, PIXEL_RGB888, 4);

    stop_calls = 0;
    stop_at_call = -1;
    // With no stop ever asked for, the pass makes one call per pixel: 2048 * 1024 = 2097152 calls.
    ASSERT_TRUE(RunPixelPass(*source, 8, *panorama, CountingStopTest));
    EXPECT_EQ(stop_calls, 2048LL * 1024);

    // Stop at the test before pixel (5, 3): pixels before it are written, it is not.
    PixmapRef expected = ExpectedPanorama(*source);
    // The panorama is zeroed so that a pixel the pass never reached reads back as 0xFF000000.
    std::memset(panorama->pixels, 0, panorama->capacity);
    stop_calls = 0;
    // Calls are numbered from 1 in row order, and 3 * 2048 + 5 = 6149 pixels come before (5, 3),
    // so call 6150 is the one made just before that pixel.
    stop_at_call = 3LL * 2048 + 5 + 1;
    EXPECT_FALSE(RunPixelPass(*source, 8, *panorama, CountingStopTest));
    EXPECT_EQ(stop_calls, stop_at_call);
    // The test expects the pass's pixel x of a row to land at column (x + 512) % 2048, so pixels 4
    // and 5 of row 3 are checked at columns 516 and 517.
    EXPECT_EQ(ReadPixel(*panorama, (4 + 512) % 2048, 3), ReadPixel(*expected, (4 + 512) % 2048, 3));
    EXPECT_EQ(ReadPixel(*panorama, (5 + 512) % 2048, 3), 0xFF000000u);
}

TEST(PixelPass, RequiresThreeFaceSizesOfRows) {
    struct Case {
        int width, height;
        bool tall_enough;
    };
    // These cases fit face = width / 4 rounded down with 3 * face rows needed: 2048 gives 512 and
    // 1536 rows, so 1535 fails; 2051 still gives 512; 2 x 1 needs no rows at all.
    const Case cases[] = {{2048, 1536, true}, {2048, 1535, false}, {2051, 1536, true},
                          {400, 300, true},   {400, 299, false},   {2, 1, true}};
    for (const Case& c : cases) {
        PixmapRef source = TPixmap::Create(c.width, c.height, PIXEL_GREY8, 4);
        EXPECT_EQ(CrossIsTallEnough(*source), c.tall_enough) << c.width << " x " << c.height;
    }
}

}  // namespace
