// Rows of any pixmap as interleaved 8-bit samples, for encoders whose
// libraries take rows: through ReadPixel, so floats are held to [0, 1] and
// rounded as every 8-bit writer rounds them.
#pragma once

#include <cstdint>

#include "image/pixmap.h"

// Row y of pixmap as channels samples a pixel: 1 grey (the red of an RGB
// pixmap), 3 red, green, blue, 4 with alpha.
inline void EightBitRow(const TPixmap& pixmap, int y, int channels, uint8_t* out) {
    for (int x = 0; x < pixmap.width; ++x) {
        const uint32_t argb = ReadPixel(pixmap, x, y);
        const uint8_t samples[4] = {static_cast<uint8_t>(argb >> 16),
                                    static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb),
                                    static_cast<uint8_t>(argb >> 24)};
        for (int c = 0; c < channels; ++c) {
            *out++ = samples[c];
        }
    }
}
