// TPixmapLoaderJPG: the JPEG decoder of the chain (libjpeg 6b interface).
// Gives format 1 for one-component images and 4 for colour; CMYK is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "image/codec.h"
#include "image/jpeg_writer.h"
#include "image/loader.h"

class TPixmapLoaderJPG : public TPixmapLoader {
  public:
    PixmapRef LoadPixmap(TStream& stream, LoadFailure& failure) override;
};

// The chain's one JPEG decoder, made (and so linked into the chain) on the
// first call: InstallPixmapLoaders makes it in the codec table's order.
TPixmapLoader& JpegChainLoader();

// True when data starts with a JPEG start-of-image marker and another marker
// (FF D8 FF).
bool IsJpegData(const uint8_t* data, size_t size);

// JPEG in the codec registry: read at 8 bits by the chain's decoder (deep, that
// decode widened), written by image/jpeg_writer.h, each row as it is made.
inline constexpr std::string_view kJpegExtensions[] = {"jpg", "jpeg"};

inline constexpr TImageCodec kJpegCodec{
    .name = "jpeg",
    .title = "JPEG",
    .extensions = kJpegExtensions,
    .sniff = IsJpegData,
    .sniff_bytes = 3,
    .chain_loader = JpegChainLoader,
    .chain_order = 0,  // before PNG: what the chain reports depends on it
    .encode = EncodeJpegImage,
    .holds_eight_bits = true,
    .xmp_place = "an APP1 segment",
    .xmp_by_default = true,
    .takes_row_feed = true,
};
