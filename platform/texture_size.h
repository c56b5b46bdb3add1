// Choosing the size of a glyph texture: the wanted size if the GL accepts it,
// else both sides halved, down to 1 x 1. Plain code over an acceptance test.
#pragma once

#include <functional>

struct TTextureSize {
    int width = 0;
    int height = 0;
};

// Tries width x height, then halves both sides (never below 1) until accepts says
// yes. Raises TError("Unable to calculate tex size") when not even 1 x 1 passes.
TTextureSize FindTextureSize(int width, int height,
                             const std::function<bool(int width, int height)>& accepts);
