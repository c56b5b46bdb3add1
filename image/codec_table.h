// The codec table: every image format the system knows, one row each (the
// units are in image/codec.h's shape, beside each format's code). Its order is
// the order in which lookups by content try the sniffs and lists name the
// formats; the 8-bit decoder chain's own order is each row's chain_order.
// The table is constant, so what the decoder chain needs of it is worked out
// while compiling: a program that builds only the chain (the window program)
// links no deep codec.
#pragma once

#include <cstddef>
#include <iterator>

#include "image/codec.h"
#include "image/exr_codec.h"
#include "image/hdr_codec.h"
#include "image/jpeg_loader.h"
#include "image/ktx2_reader.h"
#include "image/png_codec.h"
#include "image/tiff_codec.h"
#include "image/webp_codec.h"

inline constexpr const TImageCodec* kCodecTable[] = {
    &kPngCodec, &kJpegCodec, &kHdrCodec, &kExrCodec, &kWebpCodec, &kTiffCodec, &kKtx2Codec,
};

// The most first bytes any sniff needs: read that many to look a file up by content.
inline constexpr size_t kCodecSniffBytes = [] {
    size_t most = 0;
    for (const TImageCodec* codec : kCodecTable) {
        most = codec->sniff_bytes > most ? codec->sniff_bytes : most;
    }
    return most;
}();

// The 8-bit decoders of the table, in the order the chain tries them (by
// chain_order, rows of one order in table order).
struct TChainOrder {
    using Loader = TPixmapLoader& (*)();
    Loader loaders[std::size(kCodecTable)] = {};
    size_t count = 0;
};

consteval TChainOrder ChainOrderOfTable() {
    const TImageCodec* rows[std::size(kCodecTable)] = {};
    size_t count = 0;
    for (const TImageCodec* codec : kCodecTable) {
        if (codec->chain_order < 0) {
            continue;
        }
        size_t at = count++;
        for (; at > 0 && rows[at - 1]->chain_order > codec->chain_order; --at) {
            rows[at] = rows[at - 1];
        }
        rows[at] = codec;
    }
    TChainOrder order;
    for (size_t i = 0; i < count; ++i) {
        order.loaders[i] = rows[i]->chain_loader;
    }
    order.count = count;
    return order;
}
