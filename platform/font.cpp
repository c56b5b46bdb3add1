// Expands the font table into glyph images and builds the default font.
#include "platform/font.h"

#include <cstring>

// Codes 32 .. 127 give glyphs 0 .. 95; every other code gives -1.
int CharToGlyph(int c) {
    return c >= kFontFirstChar && c < kFontFirstChar + kFontGlyphCount ? c - kFontFirstChar : -1;
}

PixmapRef ExpandFontStrip(const uint8_t* table) {
    PixmapRef strip =
        TPixmap::Create(kFontGlyphCount * kGlyphWidth, kGlyphHeight, PIXEL_RGBA8888, kRowAlignment);
    for (int row = 0; row < kGlyphHeight; ++row) {
        // A row of the strip is written left to right across all 96 glyphs, 8 pixels each,
        // starting at column 0.
        uint8_t* out = PixelPtr(*strip, 0, row);
        for (int glyph = 0; glyph < kFontGlyphCount; ++glyph) {
            const uint8_t bits = table[row * kFontGlyphCount + glyph];
            for (int column = 0; column < kGlyphWidth; ++column) {
                const uint8_t value = (bits >> column) & 1 ? 255 : 0;
                // All four bytes get the same value, so ink becomes (255, 255, 255, 255) and blank
                // becomes (0, 0, 0, 0).
                std::memset(out, value, 4);
                out += 4;
            }
        }
    }
    return strip;
}

PixmapRef CopyGlyphImage(const TPixmap& strip, int glyph) {
    PixmapRef image = TPixmap::Create(kGlyphWidth, kGlyphHeight, PIXEL_RGBA8888, kRowAlignment);
    for (int row = 0; row < kGlyphHeight; ++row) {
        // Copies the 32 bytes of columns 8g .. 8g + 7 for each row.
        std::memcpy(PixelPtr(*image, 0, row), PixelPtr(strip, glyph * kGlyphWidth, row),
                    kGlyphWidth * 4);
    }
    return image;
}

std::shared_ptr<TImageFont> TImageFont::CreateDefault() {
    auto font = std::make_shared<TImageFont>();
    const PixmapRef strip = ExpandFontStrip(BuiltInFontTable());
    for (int glyph = 0; glyph < kFontGlyphCount; ++glyph) {
        font->glyphs[glyph].image = CopyGlyphImage(*strip, glyph);
    }
    return font;
}
