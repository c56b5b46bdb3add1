// AddPngFilterScores: the five filter scores of bytes begin..end of a row, one
// byte at a time. The whole scalar path, and the part of a row the AVX2 path
// leaves over (the first pixel, which has no left neighbour, and the tail).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "image/png_filter_choice.h"

// A filtered byte read as a signed 8-bit magnitude.
inline unsigned PngFilterMagnitude(unsigned value) {
    value &= 0xff;
    return value < 128 ? value : 256 - value;
}

inline void AddPngFilterScores(const uint8_t* row, const uint8_t* above, size_t begin, size_t end,
                               unsigned bytes_per_pixel, PngFilterScores& scores) {
    for (size_t i = begin; i < end; ++i) {
        const int x = row[i];
        const int b = above[i];
        const int a = i >= bytes_per_pixel ? row[i - bytes_per_pixel] : 0;
        const int c = i >= bytes_per_pixel ? above[i - bytes_per_pixel] : 0;
        const int pa = std::abs(b - c);
        const int pb = std::abs(a - c);
        const int pc = std::abs(b - c + a - c);
        const int paeth = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        scores.score[0] += PngFilterMagnitude(static_cast<unsigned>(x));
        scores.score[1] += PngFilterMagnitude(static_cast<unsigned>(x - a));
        scores.score[2] += PngFilterMagnitude(static_cast<unsigned>(x - b));
        scores.score[3] += PngFilterMagnitude(static_cast<unsigned>(x - ((a + b) >> 1)));
        scores.score[4] += PngFilterMagnitude(static_cast<unsigned>(x - paeth));
    }
}
