// RGBA conversion for drawing: RGB rows (odd widths, padded pitches) and the
// other formats through their packed value.
#include "platform/pixel_convert.h"

#include <gtest/gtest.h>

#include <cstring>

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

// Each source format with a pixel written through its packed ARGB value comes out
// as that value's bytes in RGBA order.
TEST(PixelConvertTest, EveryFormatComesOutAsRgbaBytes) {
    const uint32_t argb = 0x80C04020;  // alpha 0x80, red 0xC0, green 0x40, blue 0x20
    for (int format = PIXEL_GREY8; format <= PIXEL_RGBA8888; ++format) {
        const PixmapRef source = TPixmap::Create(5, 3, format, 4);
        std::memset(source->pixels, 0, source->capacity);
        WritePixel(*source, 4, 2, argb);
        const PixmapRef destination = TPixmap::Create(5, 3, PIXEL_RGBA8888, 4);
        ConvertToRgba(*source, *destination);
        const uint32_t stored = ReadPixel(*source, 4, 2);
        const uint8_t* p = PixelPtr(*destination, 4, 2);
        EXPECT_EQ(p[0], (stored >> 16) & 0xFF) << "format " << format;
        EXPECT_EQ(p[1], (stored >> 8) & 0xFF) << "format " << format;
        EXPECT_EQ(p[2], stored & 0xFF) << "format " << format;
        EXPECT_EQ(p[3], stored >> 24) << "format " << format;
    }
}

TEST(PixelConvertTest, RgbPixmapWithPaddedRowsKeepsEveryRow) {
    const PixmapRef source = TPixmap::Create(3, 4, PIXEL_RGB888, 4);  // pitch 12 for 9 bytes
    ASSERT_EQ(source->pitch, 12);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            WritePixel(*source, x, y, 0xFF000000u | (y * 3 + x) * 0x010203u);
    const PixmapRef destination = TPixmap::Create(3, 4, PIXEL_RGBA8888, 4);
    ConvertToRgba(*source, *destination);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) {
            const uint32_t value = (y * 3 + x) * 0x010203u;
            const uint8_t* p = PixelPtr(*destination, x, y);
            EXPECT_EQ(p[0], (value >> 16) & 0xFF);
            EXPECT_EQ(p[1], (value >> 8) & 0xFF);
            EXPECT_EQ(p[2], value & 0xFF);
            EXPECT_EQ(p[3], 255);
        }
}

}  // namespace
