// The built-in font: character -> glyph rule, the strip and glyph images made
// from the table, and a design in which the digits and minus are legible.
#include "platform/font.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <vector>

namespace {

// The table stores each glyph row after row. Byte row * kFontGlyphCount + glyph holds that row,
// and bit column (bit 0 leftmost) says whether the pixel is inked. For example, glyph 1, row 5 is
// byte 5 * 96 + 1 = 481.
bool Ink(const uint8_t* table, int glyph, int column, int row) {
    return (table[row * kFontGlyphCount + glyph] >> column) & 1;
}

// Codes 32 to 127 map to glyph c - 32, so '0' (48) is 16 and 127 is 95. Anything outside that
// range, including negatives such as -1 from a signed char, gives -1.
TEST(FontTest, CharToGlyphCoversCodes32To127) {
    const struct {
        int c;
        int glyph;
    } cases[] = {{' ', 0},  {'!', 1}, {'0', 16}, {'9', 25}, {'-', 13}, {'A', 33}, {'~', 94},
                 {127, 95}, {31, -1}, {0, -1},   {128, -1}, {255, -1}, {-1, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(CharToGlyph(c.c), c.glyph) << c.c;
    }
}

// A small table with known bits shows the layout: byte r * 96 + g, bit n = column n.
TEST(FontTest, StripExpandsInkToOpaqueWhiteAndTheRestToTransparentBlack) {
    std::array<uint8_t, kFontTableSize> table{};
    table[0 * 96 + 0] = 0x01;    // glyph 0, row 0, column 0 (leftmost)
    table[5 * 96 + 1] = 0x80;    // glyph 1, row 5, column 7
    table[15 * 96 + 95] = 0x3C;  // glyph 95, row 15, columns 2..5
    // The strip sets the 96 glyphs side by side, 8 pixels each, so its width is 96 * 8 = 768.
    // Pixel x belongs to glyph x / 8, column x % 8.
    const PixmapRef strip = ExpandFontStrip(table.data());
    ASSERT_EQ(strip->width, 768);
    ASSERT_EQ(strip->height, 16);
    ASSERT_EQ(strip->format, PIXEL_RGBA8888);
    int ink_pixels = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 768; ++x) {
            const uint8_t* p = PixelPtr(*strip, x, y);
            const bool ink = Ink(table.data(), x / 8, x % 8, y);
            const uint8_t expected = ink ? 255 : 0;
            // All four channels must match: ink gives 255,255,255,255 and everything else 0,0,0,0.
            ASSERT_TRUE(p[0] == expected && p[1] == expected && p[2] == expected &&
                        p[3] == expected)
                << "pixel " << x << "," << y;
            ink_pixels += ink;
        }
    }
    // One bit comes from 0x01, one from 0x80 and four from 0x3C, so any stray ink changes the
    // total.
    EXPECT_EQ(ink_pixels, 1 + 1 + 4);
    EXPECT_EQ(PixelPtr(*strip, 0, 0)[3], 255);
    // Glyph 1 starts at x = 8, so its column 7 lands at x = 15.
    EXPECT_EQ(PixelPtr(*strip, 15, 5)[3], 255);
    // Glyph 95 starts at x = 95 * 8 = 760, so column 2 is x = 762.
    EXPECT_EQ(PixelPtr(*strip, 95 * 8 + 2, 15)[0], 255);
}

TEST(FontTest, GlyphImageIsItsEightColumnsOfTheStrip) {
    const PixmapRef strip = ExpandFontStrip(BuiltInFontTable());
    for (int glyph : {0, 16, 13, 33, 95}) {
        const PixmapRef image = CopyGlyphImage(*strip, glyph);
        ASSERT_EQ(image->width, 8);
        ASSERT_EQ(image->height, 16);
        ASSERT_EQ(image->format, PIXEL_RGBA8888);
        for (int y = 0; y < 16; ++y) {
            // Each row is 8 RGBA pixels, which is 32 bytes, compared with the strip at x = glyph *
            // 8.
            EXPECT_EQ(std::memcmp(PixelPtr(*image, 0, y), PixelPtr(*strip, glyph * 8, y), 32), 0)
                << "glyph " << glyph << " row " << y;
        }
    }
}

TEST(FontTest, DefaultFontHasTheBuiltInGlyphsAndMetrics) {
    // Every one of the kFontGlyphCount glyphs must have an image, an 8-pixel advance and box, zero
    // offsets and texture 0.
    const auto font = TImageFont::CreateDefault();
    EXPECT_EQ(font->height, 16);
    const uint8_t* table = BuiltInFontTable();
    for (int glyph = 0; glyph < kFontGlyphCount; ++glyph) {
        const TImageGlyph& g = font->glyphs[glyph];
        ASSERT_NE(g.image, nullptr);
        EXPECT_EQ(g._advance, 8.0f);
        EXPECT_EQ(g._w, 8);
        EXPECT_EQ(g._h, 16);
        EXPECT_EQ(g._x, 0);
        EXPECT_EQ(g._y, 0);
        EXPECT_EQ(g.texture, 0u);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Only alpha is compared with the table bit: an inked pixel must have alpha 255,
                // and any other pixel must not.
                ASSERT_EQ(PixelPtr(*g.image, x, y)[3] == 255, Ink(table, glyph, x, y))
                    << "glyph " << glyph << " pixel " << x << "," << y;
            }
        }
    }
}

// The viewer writes digits and "-": each must have ink, and no two may look alike.
TEST(FontTest, DigitsAndMinusAreDrawnAndPairwiseDistinct) {
    const uint8_t* table = BuiltInFontTable();
    std::set<std::vector<uint8_t>> designs;
    for (const char c : std::string("0123456789-")) {
        // The 16 row bytes taken for each glyph form its design, and the set compares whole
        // designs.
        const int glyph = CharToGlyph(c);
        std::vector<uint8_t> rows(16);
        int ink = 0;
        for (int r = 0; r < 16; ++r) {
            rows[r] = table[r * kFontGlyphCount + glyph];
            ink += __builtin_popcount(rows[r]);
        }
        // The minus needs more than 3 inked pixels and every digit more than 12, so a nearly blank
        // glyph fails.
        EXPECT_GT(ink, c == '-' ? 3 : 12) << "glyph for '" << c << "'";
        // set::insert returns false in .second when an equal design is already present, which
        // catches two characters drawn alike.
        EXPECT_TRUE(designs.insert(rows).second) << "glyph for '" << c << "' repeats another";
    }
}

TEST(FontTest, EveryPrintableCharacterHasInkAndSpaceHasNone) {
    const uint8_t* table = BuiltInFontTable();
    for (int c = 32; c <= 127; ++c) {
        int ink = 0;
        // The glyph index c - 32 follows the CharToGlyph rule directly rather than calling it.
        for (int r = 0; r < 16; ++r) ink += __builtin_popcount(table[r * kFontGlyphCount + c - 32]);
        // Space is the only code required to be blank; 127 falls in the range that must have ink.
        if (c == ' ') {
            EXPECT_EQ(ink, 0);
        } else {
            EXPECT_GT(ink, 0) << "character " << c;
        }
    }
}

}  // namespace
