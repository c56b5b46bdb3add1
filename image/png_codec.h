// PNG in the codec registry: the sniff and the deep decode of image/deep_png.h,
// the chain's 8-bit decoder of image/png_loader.h and the one encoder of
// image/png_writer.h, which writes the rows as they are made.
#pragma once

#include <string_view>

#include "image/codec.h"
#include "image/deep_png.h"
#include "image/png_loader.h"

// The PNG encoder as the registry asks for it: floats (PIXEL_RGBA_FLOAT) as RGB
// or, with request.alpha, RGBA; an 8-bit pixmap with its own channels; either
// at request.bits, with request.compression and request.feed.
bool EncodePngImage(const TPixmap& pixels, const TEncodeRequest& request, TStream& stream,
                    SaveFailure& failure);

inline constexpr std::string_view kPngExtensions[] = {"png"};

inline constexpr TImageCodec kPngCodec{
    .name = "png",
    .title = "PNG",
    .extensions = kPngExtensions,
    .sniff = IsPngData,
    .sniff_bytes = 8,
    .chain_loader = PngChainLoader,
    .chain_order = 1,
    .decode_deep = DecodeDeepPng,
    .encode = EncodePngImage,
    .holds_eight_bits = true,
    .holds_sixteen_bits = true,
    .holds_alpha = true,
    .xmp_place = "an iTXt chunk",
    .takes_row_feed = true,
};
