// What one texel of the filtered passes holds: red, green, blue and alpha as
// bytes (8-bit images) or floats (deep ones), and the mean of three texels that
// stands in for the texel a cube corner lacks.
#pragma once

#include <cstdint>

struct TexelBytes {
    uint8_t c[4];
};
struct TexelFloats {
    float c[4];
};

inline TexelBytes MeanOfThree(const TexelBytes& a, const TexelBytes& b, const TexelBytes& c) {
    TexelBytes mean;
    for (int i = 0; i < 4; ++i) {
        mean.c[i] = static_cast<uint8_t>((a.c[i] + b.c[i] + c.c[i] + 1) / 3);
    }
    return mean;
}

inline TexelFloats MeanOfThree(const TexelFloats& a, const TexelFloats& b, const TexelFloats& c) {
    TexelFloats mean;
    for (int i = 0; i < 4; ++i) {
        mean.c[i] = (a.c[i] + b.c[i] + c.c[i]) / 3;
    }
    return mean;
}
