// A tiny stroke font for the sample scene: block letters made of straight strokes
// on a 4 x 6 grid, drawn by distance to the strokes so they antialias smoothly and
// can be laid out in any 2D coordinate system (the scene uses heading/elevation).
#pragma once

#include <string_view>

// Glyph units: a glyph is 4 wide and 6 high, y pointing down; characters advance 6.
constexpr float kGlyphWidth = 4;
constexpr float kGlyphHeight = 6;
constexpr float kGlyphAdvance = 6;

// Width of a line of text in glyph units (no trailing gap).
float TextWidth(std::string_view text);

// Distance from (x, y) to the nearest stroke of text, whose first glyph's top-left
// corner is at (0, 0). Characters without strokes (space, anything unknown) add none;
// with no strokes at all the distance is a large number.
float TextStrokeDistance(std::string_view text, float x, float y);
