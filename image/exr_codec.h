// OpenEXR (.exr) decoder and encoder, on the OpenEXR 3 library: scanline and
// tiled files of half, float or 32-bit unsigned channels in any of the
// library's compressions are read (the first part of a multi-part file);
// R, G, B and A are taken, or Y alone as grey. Written files are scanline,
// half-float channels, ZIP-compressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "image/codec.h"
#include "image/deep_image.h"
#include "image/loader.h"
#include "image/save_failure.h"
#include "image/stream.h"

// True when data starts with the OpenEXR magic number.
bool IsExrData(const uint8_t* data, size_t size);

// Decodes the file in data into image (linear; alpha 1 where the file has
// none): the data window is checked against the limits of image/loader.h
// before the pixmap is made, and a file missing any scanline or tile is
// refused. False with failure set otherwise.
bool DecodeExr(const uint8_t* data, size_t size, TDeepImage& image, LoadFailure& failure);

// Writes pixels (PIXEL_RGBA_FLOAT, linear) as R, G, B and, with alpha, A half
// channels (floats beyond half's range become its infinities). The file is
// encoded in memory first (OpenEXR seeks back to write its offset table), so
// any stream will do, standard output included.
bool EncodeExr(const TPixmap& pixels, bool alpha, TStream& stream, SaveFailure& failure);

// The encoder as the registry asks for it: EncodeExr with request.alpha.
bool EncodeExrImage(const TPixmap& pixels, const TEncodeRequest& request, TStream& stream,
                    SaveFailure& failure);

// OpenEXR in the codec registry: read deep only, written, linear light.
inline constexpr std::string_view kExrExtensions[] = {"exr"};

inline constexpr TImageCodec kExrCodec{
    .name = "exr",
    .title = "OpenEXR",
    .extensions = kExrExtensions,
    .sniff = IsExrData,
    .sniff_bytes = 4,
    .decode_deep = DecodeExr,
    .encode = EncodeExrImage,
    .holds_floats = true,
    .holds_alpha = true,
    .linear = true,
};
