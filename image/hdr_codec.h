// Radiance RGBE (.hdr) decoder and encoder, our own: both run-length
// scanlines and flat ones are read, run-length scanlines are written. Every
// size is checked against the limits of image/loader.h before the pixmap is
// made, and data that ends before the last scanline is refused, never filled in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "image/codec.h"
#include "image/deep_image.h"
#include "image/loader.h"
#include "image/save_failure.h"
#include "image/stream.h"

// True when data starts like a Radiance file ("#?").
bool IsHdrData(const uint8_t* data, size_t size);

// Decodes the file in data (orientation "-Y H +X W", FORMAT 32-bit_rle_rgbe or
// none) into image, linear, alpha 1. False with failure set otherwise.
bool DecodeHdr(const uint8_t* data, size_t size, TDeepImage& image, LoadFailure& failure);

// Writes the red, green and blue of pixels (PIXEL_RGBA_FLOAT, linear) as RGBE:
// negative and non-finite values become 0, alpha is not stored.
bool EncodeHdr(const TPixmap& pixels, TStream& stream, SaveFailure& failure);

// The encoder as the registry asks for it: EncodeHdr (there is no alpha, depth
// or level to choose).
bool EncodeHdrImage(const TPixmap& pixels, const TEncodeRequest& request, TStream& stream,
                    SaveFailure& failure);

// Radiance HDR in the codec registry: read deep only, written, linear light.
inline constexpr std::string_view kHdrExtensions[] = {"hdr"};

inline constexpr TImageCodec kHdrCodec{
    .name = "hdr",
    .title = "Radiance HDR",
    .extensions = kHdrExtensions,
    .sniff = IsHdrData,
    .sniff_bytes = 2,
    .decode_deep = DecodeHdr,
    .encode = EncodeHdrImage,
    .holds_floats = true,
    .linear = true,
};
