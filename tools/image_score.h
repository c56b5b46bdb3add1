// How close an image is to a reference: the peak signal-to-noise ratio over the
// red, green and blue of every pixel, and of the pixels a mask picks.
#pragma once

#include <cstdint>
#include <vector>

#include "image/pixmap.h"

struct ImageScore {
    double whole_db;   // every pixel
    double masked_db;  // the pixels whose mask byte is not 0
    double masked_share;
};

// 10 log10(255^2 / mean squared difference) over the three channels, +infinity for
// identical pixels, NaN for a mask that picks nothing. image and reference are the
// same size; mask holds one byte per pixel, row by row.
ImageScore ScoreImage(const TPixmap& image, const TPixmap& reference,
                      const std::vector<uint8_t>& mask);
