// TDeepImage: a decoded source as it was, kept for the converter's deep pass:
// the pixels as four floats per pixel (PIXEL_RGBA_FLOAT, straight alpha) and
// what the file held, so the writer knows how the numbers are meant. PNG and
// JPEG samples v of n bits are held as v / (2^n - 1), display-encoded (sRGB) as
// in the file; Radiance and OpenEXR values are held as they are, linear.
#pragma once

#include <cmath>

#include "image/pixmap.h"

struct TDeepImage {
    PixmapRef pixels;     // PIXEL_RGBA_FLOAT
    int bits = 8;         // per channel in the file: 8, 16, or 32 for float data
    bool alpha = false;   // the file held an alpha channel (or PNG transparency)
    bool linear = false;  // values are linear light (HDR) rather than sRGB-encoded
};

// The sRGB transfer functions (IEC 61966-2-1), on one channel.
inline float SrgbToLinear(float encoded) {
    return encoded <= 0.04045f ? encoded / 12.92f : std::pow((encoded + 0.055f) / 1.055f, 2.4f);
}
inline float LinearToSrgb(float linear) {
    return linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

// The float pixmap for a deep decode, after WithinImageLimits has passed.
inline float* FloatPixel(const TPixmap& pixmap, int x, int y) {
    return reinterpret_cast<float*>(PixelPtr(pixmap, x, y));
}
