// The stroke table of the sample scene's font and the distance query over it.
#include "tools/stroke_font.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace {

// One straight segment from (x0, y0) to (x1, y1) in glyph units, with y pointing down.
struct Stroke {
    float x0, y0, x1, y1;
};

// Only the characters the scene writes: compass letters and axis names.
constexpr Stroke kStrokesN[] = {{0, 6, 0, 0}, {0, 0, 4, 6}, {4, 6, 4, 0}};
constexpr Stroke kStrokesE[] = {{4, 0, 0, 0}, {0, 0, 0, 6}, {0, 6, 4, 6}, {0, 3, 3, 3}};
constexpr Stroke kStrokesS[] = {{4, 0, 1, 0}, {1, 0, 0, 1}, {0, 1, 0, 2},
                                {0, 2, 1, 3}, {1, 3, 3, 3}, {3, 3, 4, 4},
                                {4, 4, 4, 5}, {4, 5, 3, 6}, {3, 6, 0, 6}};
constexpr Stroke kStrokesW[] = {{0, 0, 1, 6}, {1, 6, 2, 2}, {2, 2, 3, 6}, {3, 6, 4, 0}};
constexpr Stroke kStrokesX[] = {{0, 0, 4, 6}, {4, 0, 0, 6}};
constexpr Stroke kStrokesY[] = {{0, 0, 2, 3}, {4, 0, 2, 3}, {2, 3, 2, 6}};
constexpr Stroke kStrokesZ[] = {{0, 0, 4, 0}, {4, 0, 0, 6}, {0, 6, 4, 6}};
constexpr Stroke kStrokesPlus[] = {{2, 1.5f, 2, 4.5f}, {0.5f, 3, 3.5f, 3}};
constexpr Stroke kStrokesMinus[] = {{0.5f, 3, 3.5f, 3}};

// Unknown characters get an empty span, so they draw nothing, yet TextStrokeDistance still moves
// the next glyph one advance along.
std::span<const Stroke> GlyphStrokes(char c) {
    switch (c) {
        case 'N':
            return kStrokesN;
        case 'E':
            return kStrokesE;
        case 'S':
            return kStrokesS;
        case 'W':
            return kStrokesW;
        case 'X':
            return kStrokesX;
        case 'Y':
            return kStrokesY;
        case 'Z':
            return kStrokesZ;
        case '+':
            return kStrokesPlus;
        case '-':
            return kStrokesMinus;
        default:
            return {};
    }
}

// Projects the point onto the segment's line and clamps the parameter t to 0 to 1, so past either
// end the distance is to that endpoint. For the stroke (0,0)-(4,0) and the point (6,1), t = 24/16
// = 1.5 clamps to 1, giving hypot(2, 1), about 2.24.
float DistanceToStroke(const Stroke& s, float x, float y) {
    const float dx = s.x1 - s.x0;
    const float dy = s.y1 - s.y0;
    const float t =
        std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - (s.x0 + t * dx), y - (s.y0 + t * dy));
}

}  // namespace

// Counts a full advance for each character, then drops the gap after the last one; "NE" gives 2 *
// 6 - (6 - 4) = 10.
float TextWidth(std::string_view text) {
    return text.empty()
               ? 0
               : static_cast<float>(text.size()) * kGlyphAdvance - (kGlyphAdvance - kGlyphWidth);
}

float TextStrokeDistance(std::string_view text, float x, float y) {
    // Stays at this large value when no character has strokes, as the header promises.
    float best = 1e9f;
    for (size_t i = 0; i < text.size(); ++i) {
        // Rather than moving each glyph's strokes, the query point is moved into the glyph's own
        // coordinates, i advances to the left.
        const float left = static_cast<float>(i) * kGlyphAdvance;
        for (const Stroke& stroke : GlyphStrokes(text[i])) {
            best = std::min(best, DistanceToStroke(stroke, x - left, y));
        }
    }
    return best;
}
