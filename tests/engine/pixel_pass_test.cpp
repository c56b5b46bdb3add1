// The pixel pass against the scalar sampler: every source format, face sizes
// that exercise the edges, and the stop test asked before every single pixel;
// the deep pass against the same sampler, texel by texel, bit for bit.
#include "engine/pixel_pass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/deep_pass.h"
#include "projection/cross_sampler.h"
#include "tests/support/cross_fixtures.h"
#include "tests/support/pass_calls.h"

namespace {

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
    ASSERT_EQ(FaceSizeOf(*source), 0);
    ASSERT_TRUE(CrossIsTallEnough(*source));
    PixmapRef panorama = TPixmap::Create(2048, 1024, PIXEL_RGB888, 4);
    ASSERT_TRUE(RunPixelPass(*source, 0, *panorama, nullptr));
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
    ASSERT_TRUE(RunPixelPass(*source, 8, *panorama, CountingStopTest));
    EXPECT_EQ(stop_calls, 2048LL * 1024);

    // Stop at the test before pixel (5, 3): pixels before it are written, it is not.
    PixmapRef expected = ExpectedPanorama(*source);
    std::memset(panorama->pixels, 0, panorama->capacity);
    stop_calls = 0;
    stop_at_call = 3LL * 2048 + 5 + 1;
    EXPECT_FALSE(RunPixelPass(*source, 8, *panorama, CountingStopTest));
    EXPECT_EQ(stop_calls, stop_at_call);
    EXPECT_EQ(ReadPixel(*panorama, (4 + 512) % 2048, 3), ReadPixel(*expected, (4 + 512) % 2048, 3));
    EXPECT_EQ(ReadPixel(*panorama, (5 + 512) % 2048, 3), 0xFF000000u);
}

TEST(PixelPass, RequiresThreeFaceSizesOfRows) {
    struct Case {
        int width, height;
        bool tall_enough;
    };
    const Case cases[] = {{2048, 1536, true}, {2048, 1535, false}, {2051, 1536, true},
                          {400, 300, true},   {400, 299, false},   {2, 1, true}};
    for (const Case& c : cases) {
        PixmapRef source = TPixmap::Create(c.width, c.height, PIXEL_GREY8, 4);
        EXPECT_EQ(CrossIsTallEnough(*source), c.tall_enough) << c.width << " x " << c.height;
    }
}

// A deep cross whose every texel holds its own position: red and green the
// column and row, blue and alpha bit patterns no arithmetic on floats keeps (a
// signalling NaN with the position as payload, and a negative denormal).
PixmapRef MakeDeepPositionCross(int face_size, int extra_columns) {
    PixmapRef cross =
        TPixmap::Create(4 * face_size + extra_columns, 3 * face_size, PIXEL_RGBA_FLOAT, 4);
    for (int y = 0; y < cross->height; ++y) {
        for (int x = 0; x < cross->width; ++x) {
            const uint32_t position = static_cast<uint32_t>(y) * cross->width + x;
            const float rg[2] = {static_cast<float>(x), static_cast<float>(y)};
            const uint32_t ba[2] = {0x7F800000u | (position & 0x3FFFFFu) | 1u,
                                    0x80000000u | (position & 0x7FFFFFu) | 1u};
            uint8_t* texel = PixelPtr(*cross, x, y);
            std::memcpy(texel, rg, sizeof rg);
            std::memcpy(texel + sizeof rg, ba, sizeof ba);
        }
    }
    return cross;
}

// "" when every panorama texel is, byte for byte, the cross texel CrossSample
// names for it; otherwise the first that is not.
std::string FirstMiscopiedTexel(const TPixmap& cross, int face_size, const TPixmap& panorama) {
    const int width = panorama.width;
    for (int y = 0; y < width / 2; ++y) {
        for (int x = 0; x < width; ++x) {
            const CrossSampleResult sample = CrossSample(x, y, face_size, width);
            if (std::memcmp(PixelPtr(panorama, PanoramaColumn(x, width), y),
                            PixelPtr(cross, sample.sx, sample.sy), 16) != 0) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                       ") does not hold cross texel (" + std::to_string(sample.sx) + ", " +
                       std::to_string(sample.sy) + ")";
            }
        }
    }
    return "";
}

TEST(DeepPixelPass, CopiesTheTexelTheSamplerNamesBitForBit) {
    struct Case {
        int face_size;
        int extra_columns;  // beyond 4 face sizes: a pitch the geometry must not assume
        int width;          // of the panorama; rows of 64 pixels and a shorter tail
    };
    const Case cases[] = {{37, 3, 2}, {37, 0, 66}, {64, 1, 1000}, {512, 0, 2048}, {1, 0, 130}};
    for (const Case& c : cases) {
        const PixmapRef cross = MakeDeepPositionCross(c.face_size, c.extra_columns);
        for (const int jobs : {1, 3}) {
            SCOPED_TRACE("face size " + std::to_string(c.face_size) + ", width " +
                         std::to_string(c.width) + ", jobs " + std::to_string(jobs));
            PixmapRef panorama = TPixmap::Create(c.width, c.width / 2, PIXEL_RGBA_FLOAT, 4);
            std::memset(panorama->pixels, 0, panorama->capacity);
            RunDeepPixelPass(*cross, c.face_size, *panorama, jobs);
            EXPECT_EQ(FirstMiscopiedTexel(*cross, c.face_size, *panorama), "");
        }
    }
}

}  // namespace
