// PNG for the converter's deep pass: a decode that keeps all 16 bits and the
// alpha channel (no strip, no alpha drop), and the entry for floats of the one
// PNG encoder (image/png_writer.h), 8- or 16-bit RGB or RGBA. The decode is the
// chain's own PNG decode (image/png_decoder.h, with its checks, limits and
// failure words) asking for other rows; these are used only by
// cube2latlon-convert.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/deep_image.h"
#include "image/loader.h"
#include "image/png_writer.h"
#include "image/save_failure.h"
#include "image/stream.h"

// True when data starts with the PNG signature.
bool IsPngData(const uint8_t* data, size_t size);

// Decodes the PNG in data into image: palettes, low bit depths and tRNS are
// expanded, grey becomes red = green = blue = grey, grey with alpha keeps its
// alpha. False with failure set (image untouched) when the data is not PNG, is
// damaged or cut short, is larger than the limits of image/loader.h (checked
// on the float pixmap before anything is allocated), or its image data goes on
// far past the last row.
bool DecodeDeepPng(const uint8_t* data, size_t size, TDeepImage& image, LoadFailure& failure);

// Writes pixels (PIXEL_RGBA_FLOAT, values in [0, 1], anything outside held to
// it) as a PNG of bits 8 or 16 per channel, RGBA when alpha, RGB otherwise; each
// value f becomes round(f x (2^bits - 1)). compression is the deflate level.
// False with failure set when libpng refused or the stream did not take the bytes.
inline bool EncodeDeepPng(const TPixmap& pixels, int bits, bool alpha, int compression,
                          TStream& stream, SaveFailure& failure) {
    const PngEncoding encoding{bits, alpha ? PngChannels::kRgba : PngChannels::kRgb, compression,
                               nullptr};
    return EncodePng(pixels, encoding, stream, failure);
}
