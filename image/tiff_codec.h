// TIFF (.tif, .tiff) decoder and encoder, on libtiff, in memory: strip images
// of grey or RGB, with or without alpha, 8 or 16-bit unsigned or 32-bit float
// samples, in any compression libtiff has (tiled, planar and palette images
// are refused). Floats are taken as linear light. The size is checked against
// the limits of image/loader.h before any pixels are made. Written as strips,
// deflate-compressed with a predictor (stored at level 0), with an XMP packet
// in tag 700.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "image/codec.h"
#include "image/deep_image.h"
#include "image/loader.h"
#include "image/save_failure.h"
#include "image/stream.h"

// True when data starts with a TIFF header, classic ("II*\0" or "MM\0*") or
// BigTIFF ("II+\0" or "MM\0+").
bool IsTiffData(const uint8_t* data, size_t size);

// Decodes the first image of the file in data into image, floats as
// image/deep_image.h says.
bool DecodeTiff(const uint8_t* data, size_t size, TDeepImage& image, LoadFailure& failure);

// The same of a file of 8-bit samples into an 8-bit pixmap: grey, RGB, or
// RGBA (grey with alpha as red = green = blue); deeper samples are refused
// (kUnsupported), as only DecodeTiff keeps them.
bool DecodeTiffEightBit(const uint8_t* data, size_t size, TDeepImage& image, LoadFailure& failure);

// Whether the first image of the file in data holds samples other than 8-bit
// unsigned ones; false where its directory cannot be read.
bool TiffHoldsDeepSamples(const uint8_t* data, size_t size);

// Encodes pixels (8-bit, or PIXEL_RGBA_FLOAT) as RGB or, with request.alpha,
// RGBA: request.bits 8 or 16 (floats held to [0, 1]) or 32 (floats as they are).
bool EncodeTiffImage(const TPixmap& pixels, const TEncodeRequest& request, TStream& stream,
                     SaveFailure& failure);

// TIFF in the codec registry: read beside the chain (so the window program's
// chain is unchanged), at 8 bits when the file holds them, written. Its values are sRGB at 8 and 16
// bits; the engine writes float (32-bit) files of linear sources.
inline constexpr std::string_view kTiffExtensions[] = {"tif", "tiff"};

inline constexpr TImageCodec kTiffCodec{
    .name = "tiff",
    .title = "TIFF",
    .extensions = kTiffExtensions,
    .sniff = IsTiffData,
    .sniff_bytes = 4,
    .decode_eight_bit = DecodeTiffEightBit,
    .holds_deep_samples = TiffHoldsDeepSamples,
    .decode_deep = DecodeTiff,
    .encode = EncodeTiffImage,
    .holds_eight_bits = true,
    .holds_sixteen_bits = true,
    .holds_floats = true,
    .holds_alpha = true,
    .xmp_place = "tag 700",
    .xmp_by_default = true,
};
