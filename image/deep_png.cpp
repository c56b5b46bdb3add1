// The deep PNG decoder, on libpng: PngDecoder asked for RGBA rows at the file's
// depth, read straight into the float pixmap (a row of 16-bit RGBA takes half a
// float row) and then widened in place from its end, so no second image is
// held. The encoder is the one of image/png_writer.cpp.
#include "image/deep_png.h"

#include <png.h>

#include <cstring>
#include <utility>
#include <vector>

#include "image/png_decoder.h"

namespace {

// A row of width RGBA samples of 8 or 16 bits at the start of row, widened in
// place to floats v / (2^bits - 1), from the last pixel back.
void WidenRow(uint8_t* row, int width, int bits) {
    auto* out = reinterpret_cast<float*>(row);
    const float top = bits == 16 ? 65535.0f : 255.0f;
    for (long long i = 4LL * width - 1; i >= 0; --i) {
        float value;
        if (bits == 16) {
            uint16_t sample;
            std::memcpy(&sample, row + 2 * i, 2);
            value = static_cast<float>(sample);
        } else {
            value = static_cast<float>(row[i]);
        }
        out[i] = value / top;
    }
}

}  // namespace

bool IsPngData(const uint8_t* data, size_t size) {
    return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

bool DecodeDeepPng(const uint8_t* data, size_t size, TDeepImage& image, LoadFailure& failure) {
    TMemoryView stream(data, size);
    PngDecoder decoder(stream);
    if (!decoder.ReadHeader(failure) ||
        !decoder.ImageFits(BytesPerPixel(PIXEL_RGBA_FLOAT), failure)) {
        return false;
    }
    const PngHeader& header = decoder.Header();
    PngRowLayout layout;
    layout.keep_16_bits = true;
    layout.grey_to_colour = true;
    layout.opaque_alpha = true;
    layout.bit_depth = header.bit_depth == 16 ? 16 : 8;
    layout.channels = 4;
    PixmapRef pixels =
        TPixmap::Create(static_cast<int>(header.width), static_cast<int>(header.height),
                        PIXEL_RGBA_FLOAT, kRowAlignment);
    std::vector<uint8_t*> rows(header.height);
    for (uint32_t y = 0; y < header.height; ++y) {
        rows[y] = PixelPtr(*pixels, 0, static_cast<int>(y));
    }
    if (!decoder.ReadRows(layout, rows.data(), nullptr, failure)) {
        return false;
    }
    for (uint8_t* row : rows) {
        WidenRow(row, pixels->width, layout.bit_depth);
    }
    image.pixels = std::move(pixels);
    image.bits = layout.bit_depth;
    image.alpha = header.HasAlpha();
    image.linear = false;
    return true;
}
