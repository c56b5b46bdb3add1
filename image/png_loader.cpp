// TPixmapLoaderPNG: the chain's PNG decoder, on PngDecoder: 16-bit samples
// stripped to their high byte and palettes, low bit depths and tRNS expanded,
// straight into the pixmap rows; the pixmap's format follows from the header.
// A watcher hears of each row as it is final (of the last pass, for an
// interlaced image).
#include "image/png_loader.h"

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "image/png_decoder.h"

namespace {

// The chain's way out for data that ends early is its stream error, raised once
// the reason is set; every other refusal is a null pixmap.
PixmapRef Refuse(const PngDecoder& decoder) {
    if (decoder.EndedEarly()) {
        throw TStreamError("Error reading from stream");
    }
    return nullptr;
}

}  // namespace

PixmapRef TPixmapLoaderPNG::LoadPixmap(TStream& stream, LoadFailure& failure) {
    return LoadPixmapWatched(stream, failure, nullptr);
}

PixmapRef TPixmapLoaderPNG::LoadPixmapWatched(TStream& stream, LoadFailure& failure,
                                              TDecodeWatcher* watcher) {
    PngDecoder decoder(stream);
    if (!decoder.ReadHeader(failure)) {
        return Refuse(decoder);
    }
    const PngHeader& header = decoder.Header();

    // The pixmap format follows from the header alone; grey with alpha comes
    // out of libpng already widened to red = green = blue = grey.
    int format;
    switch (header.colour_type) {
        case PNG_COLOR_TYPE_GRAY:
            format = header.transparency ? PIXEL_RGBA8888 : PIXEL_GREY8;
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
        case PNG_COLOR_TYPE_RGB_ALPHA:
            format = PIXEL_RGBA8888;
            break;
        case PNG_COLOR_TYPE_RGB:
        case PNG_COLOR_TYPE_PALETTE:
            format = header.transparency ? PIXEL_RGBA8888 : PIXEL_RGB888;
            break;
        default:
            failure = {LoadFailure::kUnsupported,
                       "unsupported PNG colour type " + std::to_string(header.colour_type)};
            return nullptr;
    }
    PngRowLayout layout;
    layout.grey_to_colour = header.IsGrey() && header.HasAlpha();
    layout.channels = BytesPerPixel(format);
    if (!decoder.ImageFits(layout.channels, failure)) {
        return nullptr;
    }
    PixmapRef pixmap = TPixmap::Create(
        static_cast<int>(header.width), static_cast<int>(header.height), format, kRowAlignment,
        watcher != nullptr && watcher->FaultsPagesIn() ? TPixmap::kFaultOnUse : TPixmap::kFaultNow);
    std::vector<uint8_t*> rows(header.height);
    for (uint32_t y = 0; y < header.height; ++y) {
        rows[y] = PixelPtr(*pixmap, 0, static_cast<int>(y));
    }
    if (watcher != nullptr) {
        watcher->PixmapCreated(pixmap);
    }
    if (!decoder.ReadRows(layout, rows.data(), watcher, failure)) {
        return Refuse(decoder);
    }
    return pixmap;
}

TPixmapLoader& PngChainLoader() {
    static TPixmapLoaderPNG loader;
    return loader;
}
