// WebP (.webp) decoder and encoder, on libwebp: still images, lossy or
// lossless, with or without alpha (an animation is refused). The size in the
// header is checked against the limits of image/loader.h before any pixels are
// made. Written lossy at the asked quality, lossless at quality 100; an XMP
// packet goes in an "XMP " chunk behind an extended (VP8X) header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "image/codec.h"
#include "image/deep_image.h"
#include "image/loader.h"
#include "image/save_failure.h"
#include "image/stream.h"

// True when data starts with a RIFF header of form WEBP.
bool IsWebpData(const uint8_t* data, size_t size);

// Decodes the file in data into image: an 8-bit pixmap, RGB or with the
// file's alpha RGBA (sRGB).
bool DecodeWebp(const uint8_t* data, size_t size, TDeepImage& image, LoadFailure& failure);

// Encodes pixels (8-bit, or PIXEL_RGBA_FLOAT in sRGB held to [0, 1]) as RGB or,
// with request.alpha, RGBA, at request.quality with request.xmp. Refused
// (kRefused) beyond WebP's 16383 pixels a side.
bool EncodeWebpImage(const TPixmap& pixels, const TEncodeRequest& request, TStream& stream,
                     SaveFailure& failure);

// WebP in the codec registry: read at 8 bits beside the chain (so the window
// program's chain is unchanged), widened for the deep chain; written.
inline constexpr std::string_view kWebpExtensions[] = {"webp"};

inline constexpr TImageCodec kWebpCodec{
    .name = "webp",
    .title = "WebP",
    .extensions = kWebpExtensions,
    .sniff = IsWebpData,
    .sniff_bytes = 12,
    .decode_eight_bit = DecodeWebp,
    .encode = EncodeWebpImage,
    .holds_eight_bits = true,
    .holds_alpha = true,
    .xmp_place = "an XMP chunk",
    .xmp_by_default = true,
};
