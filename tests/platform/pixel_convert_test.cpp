// RGBA conversion for drawing: RGB rows (odd widths, padded pitches) and every
// format's stored bytes against RGBA bytes written out by hand.
#include "platform/pixel_convert.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

TEST(PixelConvertTest, RgbRowGetsOpaqueAlpha) {
    for (int count : {0, 1, 2, 3, 5, 16, 17, 31, 64, 2049}) {
        std::vector<uint8_t> rgb(3 * count);
        for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + 3);
        std::vector<uint8_t> rgba(4 * count + 4, 0xCD);
        ConvertRowRgbToRgba(rgb.data(), rgba.data(), count);
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(rgba[4 * i + 0], rgb[3 * i + 0]) << count << " pixel " << i;
            ASSERT_EQ(rgba[4 * i + 1], rgb[3 * i + 1]) << count << " pixel " << i;
            ASSERT_EQ(rgba[4 * i + 2], rgb[3 * i + 2]) << count << " pixel " << i;
            ASSERT_EQ(rgba[4 * i + 3], 255) << count << " pixel " << i;
        }
        // Nothing past the row is written.
        for (int k = 0; k < 4; ++k) EXPECT_EQ(rgba[4 * count + k], 0xCD) << count;
    }
}

// Each source format: the bytes as the pixmap stores them, and the RGBA bytes they
// must give, written out by hand. Pixel (4, 2) holds the sample, every other pixel zero
// bytes (which, too, mean something different per format).
TEST(PixelConvertTest, EveryFormatComesOutAsRgbaBytes) {
    struct Case {
        int format;
        std::vector<uint8_t> stored;  // the bytes of pixel (4, 2)
        std::array<uint8_t, 4> rgba;  // what pixel (4, 2) becomes
        std::array<uint8_t, 4> zero;  // what an all-zero pixel becomes
    };
    const Case cases[] = {
        {PIXEL_GREY8, {0x5A}, {0x5A, 0x5A, 0x5A, 0xFF}, {0x00, 0x00, 0x00, 0xFF}},
        {PIXEL_ALPHA8, {0x80}, {0xFF, 0xFF, 0xFF, 0x80}, {0xFF, 0xFF, 0xFF, 0x00}},
        {PIXEL_BGR888, {0x20, 0x40, 0xC0}, {0xC0, 0x40, 0x20, 0xFF}, {0x00, 0x00, 0x00, 0xFF}},
        {PIXEL_RGB888, {0xC0, 0x40, 0x20}, {0xC0, 0x40, 0x20, 0xFF}, {0x00, 0x00, 0x00, 0xFF}},
        {PIXEL_BGRA8888, {0x20, 0x40, 0xC0, 0x80}, {0xC0, 0x40, 0x20, 0x80}, {0, 0, 0, 0}},
        {PIXEL_RGBA8888, {0xC0, 0x40, 0x20, 0x80}, {0xC0, 0x40, 0x20, 0x80}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const PixmapRef source = TPixmap::Create(5, 3, c.format, 4);
        std::memset(source->pixels, 0, source->capacity);
        std::memcpy(source->pixels + 2 * source->pitch + 4 * c.stored.size(), c.stored.data(),
                    c.stored.size());
        const PixmapRef destination = TPixmap::Create(5, 3, PIXEL_RGBA8888, 4);
        ConvertToRgba(*source, *destination);
        const uint8_t* p = PixelPtr(*destination, 4, 2);
        EXPECT_EQ((std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]}), c.rgba)
            << "format " << c.format;
        const uint8_t* z = PixelPtr(*destination, 1, 1);
        EXPECT_EQ((std::array<uint8_t, 4>{z[0], z[1], z[2], z[3]}), c.zero)
            << "format " << c.format;
    }
}

TEST(PixelConvertTest, RgbPixmapWithPaddedRowsKeepsEveryRow) {
    const PixmapRef source = TPixmap::Create(3, 4, PIXEL_RGB888, 4);  // pitch 12 for 9 bytes
    ASSERT_EQ(source->pitch, 12);
    std::memset(source->pixels, 0xEE, source->capacity);  // the padding too
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) {
            uint8_t* p = source->pixels + y * source->pitch + 3 * x;
            p[0] = static_cast<uint8_t>(y * 3 + x), p[1] = static_cast<uint8_t>(2 * (y * 3 + x)),
            p[2] = static_cast<uint8_t>(3 * (y * 3 + x));
        }
    const PixmapRef destination = TPixmap::Create(3, 4, PIXEL_RGBA8888, 4);
    ConvertToRgba(*source, *destination);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) {
            const int n = y * 3 + x;
            const uint8_t* p = PixelPtr(*destination, x, y);
            EXPECT_EQ(p[0], n);
            EXPECT_EQ(p[1], 2 * n);
            EXPECT_EQ(p[2], 3 * n);
            EXPECT_EQ(p[3], 255);
        }
}

}  // namespace
