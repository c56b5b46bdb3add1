// The built-in bitmap font (TImageFont): its 1,536-byte table, the expansion into
// a 768 x 16 RGBA strip and 8 x 16 glyph images, and the character -> glyph rule.
// Plain code; the GL textures of the glyphs are made by the text painter.
#pragma once

#include <cstdint>
#include <memory>

#include "image/pixmap.h"

constexpr int kFontFirstChar = 32;
constexpr int kFontGlyphCount = 96;
constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;
constexpr int kFontTableSize = kFontGlyphCount * kGlyphHeight;  // 1,536 bytes

// The built-in design: byte r * 96 + g holds row r (0 at the top) of glyph g,
// bit n (value 2^n) column n, bit 0 the leftmost; a set bit is ink.
const uint8_t* BuiltInFontTable();

// The glyph index of a character code: c - 32 for 32 <= c <= 127, else -1.
int CharToGlyph(int c);

// The table as one 768 x 16 PIXEL_RGBA8888 strip, glyph g in columns 8g to 8g + 7:
// ink opaque white (255, 255, 255, 255), everything else transparent black (0, 0, 0, 0).
PixmapRef ExpandFontStrip(const uint8_t* table);

// An 8 x 16 PIXEL_RGBA8888 copy of glyph g's columns of the strip.
PixmapRef CopyGlyphImage(const TPixmap& strip, int glyph);

struct TImageGlyph {
    PixmapRef image;
    float _advance = 8.0f;
    int _w = kGlyphWidth;
    int _h = kGlyphHeight;
    int _x = 0;
    int _y = 0;
    // The GL texture name, made on the glyph's first draw; 0 until then.
    unsigned int texture = 0;
};

class TImageFont {
  public:
    // The built-in font: 96 glyphs from BuiltInFontTable, height 16, no textures yet.
    static std::shared_ptr<TImageFont> CreateDefault();

    int height = kGlyphHeight;
    TImageGlyph glyphs[kFontGlyphCount];
};
