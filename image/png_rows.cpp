// The file's layout for a pixmap and the rows in the file's samples.
#include "image/png_rows.h"

#include <algorithm>

namespace {

// At 16 bits, sample i takes bytes 2i and 2i+1, high byte first; at 8 bits only value's low byte
// is kept.
void PutSample(uint8_t* out, size_t i, unsigned value, int bits) {
    if (bits == 16) {
        out[2 * i] = static_cast<uint8_t>(value >> 8);  // PNG's samples are big-endian
        out[2 * i + 1] = static_cast<uint8_t>(value);
    } else {
        out[i] = static_cast<uint8_t>(value);
    }
}

// Reads four floats per pixel whatever the channel count, so a three-channel file leaves out the
// fourth float.
void MakeFloatRow(const PngFileRows& layout, int y, uint8_t* out) {
    const auto* in = reinterpret_cast<const float*>(PixelPtr(*layout.pixmap, 0, y));
    const float top = layout.bits == 16 ? 65535.0f : 255.0f;
    for (uint32_t x = 0; x < layout.width; ++x) {
        for (int c = 0; c < layout.channels; ++c) {
            const float f = in[4 * x + c];
            // Clamps to [0, 1]; a NaN fails both tests and becomes 0. Then, for example, 0.5 at 8
            // bits gives 0.5 × 255 + 0.5 = 128.0, stored as 128.
            const float held = f > 1.0f ? 1.0f : (f >= 0.0f ? f : 0.0f);
            PutSample(out, static_cast<size_t>(x) * layout.channels + c,
                      static_cast<uint16_t>(held * top + 0.5f), layout.bits);
        }
    }
}

void MakeNarrowRow(const PngFileRows& layout, int y, uint8_t* out) {
    // Multiplying by 257 repeats the byte in both halves, so 0xFF becomes 0xFFFF and 0x80 becomes
    // 0x8080.
    const unsigned scale = layout.bits == 16 ? 257 : 1;
    for (uint32_t x = 0; x < layout.width; ++x) {
        const uint32_t argb = ReadPixel(*layout.pixmap, static_cast<int>(x), y);
        // Reorders ReadPixel's ARGB to red, green, blue, alpha, so a one-channel file takes red
        // and a three-channel file drops alpha.
        const unsigned samples[4] = {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF,
                                     argb >> 24};
        for (int c = 0; c < layout.channels; ++c) {
            PutSample(out, static_cast<size_t>(x) * layout.channels + c, samples[c] * scale,
                      layout.bits);
        }
    }
}

}  // namespace

PngFileRows PlanPngRows(const TPixmap& pixmap, const PngEncoding& encoding) {
    PngFileRows layout;
    layout.pixmap = &pixmap;
    // Clamps a negative pixmap size to 0 so the unsigned width and height never wrap.
    layout.width = static_cast<uint32_t>(std::max(pixmap.width, 0));
    layout.height = static_cast<uint32_t>(std::max(pixmap.height, 0));
    layout.bits = encoding.bits;
    layout.from_floats = pixmap.format == PIXEL_RGBA_FLOAT;
    PngChannels channels = encoding.channels;
    // kAsPixmap gives grey only for PIXEL_GREY8; an explicit kRgb or kRgba overrides the pixmap's
    // format.
    if (channels == PngChannels::kAsPixmap) {
        switch (pixmap.format) {
            case PIXEL_GREY8:
                layout.colour_type = 0;
                layout.channels = 1;
                break;
            case PIXEL_RGB888:
            case PIXEL_BGR888:
                channels = PngChannels::kRgb;
                break;
            default:
                channels = PngChannels::kRgba;
                break;
        }
    }
    if (channels == PngChannels::kRgb) {
        layout.colour_type = 2;
        layout.channels = 3;
    } else if (channels == PngChannels::kRgba) {
        layout.colour_type = 6;
        layout.channels = 4;
    }
    const int format = pixmap.format;
    // The pixmap's rows are used as they stand only at 8 bits and only when its byte layout has
    // the file's channel count; float pixmaps are always converted.
    layout.in_place =
        layout.bits == 8 &&
        ((format == PIXEL_GREY8 && layout.channels == 1) ||
         ((format == PIXEL_RGB888 || format == PIXEL_BGR888) && layout.channels == 3) ||
         ((format == PIXEL_RGBA8888 || format == PIXEL_BGRA8888) && layout.channels == 4));
    layout.swap_red_blue = layout.in_place && (format == PIXEL_BGR888 || format == PIXEL_BGRA8888);
    // For example, RGBA at 16 bits gives 4 × 16 / 8 = 8 bytes per pixel, so row_bytes is width ×
    // 8.
    layout.bytes_per_pixel = static_cast<unsigned>(layout.channels * layout.bits / 8);
    layout.row_bytes = static_cast<size_t>(layout.width) * layout.bytes_per_pixel;
    return layout;
}

const uint8_t* PngRowSamples(const PngFileRows& layout, int y, uint8_t* out) {
    // Returns a pointer into the pixmap and leaves out untouched, so callers must use the returned
    // pointer, not out.
    if (layout.in_place) {
        return PixelPtr(*layout.pixmap, 0, y);
    }
    if (layout.from_floats) {
        MakeFloatRow(layout, y, out);
    } else {
        MakeNarrowRow(layout, y, out);
    }
    return out;
}
