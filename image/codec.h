// TImageCodec: one image format as the codec registry (image/codec_table.h,
// image/codec_registry.h) knows it: its name, the file extensions it claims,
// a sniff of its first bytes, its decoders (8-bit, as the decoder chain of
// image/loader.h gives pixmaps; deep, into floats as image/deep_image.h says)
// and its encoder, and what its files hold (depths, alpha, floats, where its
// XMP goes). A format is one such unit, a constant beside the format's code,
// plus one row of the table; what it has not got stays null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "image/deep_image.h"
#include "image/loader.h"
#include "image/pixmap.h"
#include "image/save_failure.h"
#include "image/stream.h"

class PngRowFeed;

// What a writer asks of an encoder; each takes what its format can hold.
struct TEncodeRequest {
    int bits = 8;  // per channel, where the format has a choice (PNG: 8 or 16; TIFF 32: float)
    bool alpha = false;   // keep the alpha channel, where the format can
    int compression = 0;  // the level, where the format has one (PNG's deflate, 0..9)
    int quality = 90;     // 1..100 of a lossy format (JPEG, WebP; WebP's 100 is lossless)
    // An XMP packet to carry (image/gpano_xmp.h), where the format has a place
    // for it; empty: none.
    std::string_view xmp;
    // Rows still being made (image/png_writer.h says how); the registry waits
    // for all of them before an encoder that does not take a feed.
    PngRowFeed* feed = nullptr;
    // Threads the encoder may use, where it can (PNG's deflate in strips:
    // image/png_strips.h); 0: the encoder's one-thread bytes.
    int threads = 0;
};

struct TImageCodec {
    std::string_view name;   // lower case, one word: in lists and lookups by name
    std::string_view title;  // as a sentence names it ("Radiance HDR")
    // Lower case, without the dot; the first is the one the format's files are given.
    std::span<const std::string_view> extensions;
    // Whether data, the first bytes of a file (fewer than sniff_bytes only when
    // the file is shorter), starts like this format.
    bool (*sniff)(const uint8_t* data, size_t size) = nullptr;
    size_t sniff_bytes = 0;  // how many first bytes sniff needs to tell
    // The 8-bit decoder: its one TPixmapLoader of the decoder chain, which the
    // registry builds (InstallPixmapLoaders) before asking for it. Null for a
    // format only the deep chain reads.
    TPixmapLoader& (*chain_loader)() = nullptr;
    // Where the chain tries it, lower numbers first; -1 (with no chain_loader):
    // not in the chain. The chain's order is worked out while compiling, from
    // this number alone (a function's address is not a constant every build
    // may compare).
    int chain_order = -1;
    // The 8-bit decoder of the whole file in data, for a format the chain does
    // not read (so a program that builds only the chain links none of it): a
    // pixmap of the chain's kinds (grey, RGB or RGBA), bits 8. Null: the
    // chain's decoder, or none.
    bool (*decode_eight_bit)(const uint8_t* data, size_t size, TDeepImage& image,
                             LoadFailure& failure) = nullptr;
    // Whether the whole file in data holds more than the 8-bit decoder keeps
    // (deeper or float samples), so that only the deep decoder reads it as
    // it is; null: no file of the format does, or the format has no
    // decode_eight_bit.
    bool (*holds_deep_samples)(const uint8_t* data, size_t size) = nullptr;
    // The deep decoder, of the whole file in data; null: the 8-bit decode widened.
    bool (*decode_deep)(const uint8_t* data, size_t size, TDeepImage& image,
                        LoadFailure& failure) = nullptr;
    // The encoder of pixels (PIXEL_RGBA_FLOAT from the deep pass, or an 8-bit
    // pixmap) onto stream; null: the format is not written.
    bool (*encode)(const TPixmap& pixels, const TEncodeRequest& request, TStream& stream,
                   SaveFailure& failure) = nullptr;
    // What a file written holds, which every caller asks of the row rather
    // than keeping its own list of formats:
    bool holds_eight_bits = false;    // 8-bit samples, as the 8-bit passes make them
    bool holds_sixteen_bits = false;  // 16-bit samples
    bool holds_floats = false;        // float samples
    bool holds_alpha = false;         // an alpha channel
    // Where an XMP packet goes ("an iTXt chunk"); empty: nowhere.
    std::string_view xmp_place = {};
    bool xmp_by_default = false;  // a panorama carries its GPano XMP unless asked not to
    bool takes_row_feed = false;  // encode streams the rows, awaiting request.feed's itself
    bool linear = false;          // its values are linear light, not sRGB-encoded
};
