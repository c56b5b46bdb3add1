// The rows of a PNG file as the encoders make them from a pixmap: the file's
// layout (bits, colour type, channels) for a pixmap and an encoding, and any
// row in the file's samples, either the pixmap's own bytes or made into a
// buffer. Both encoders (image/png_writer.cpp, image/png_strips.cpp) read
// their rows through this, so their samples are the same.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/pixmap.h"
#include "image/png_writer.h"

struct PngFileRows {
    const TPixmap* pixmap = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    int bits = 8;                // per sample: 8 or 16
    int colour_type = 0;         // PNG's: 0 grey, 2 RGB, 6 RGBA
    int channels = 0;            // 1, 3 or 4, as colour_type says
    bool in_place = false;       // the pixmap's rows are the file's (8 bits only)
    bool swap_red_blue = false;  // in place: the pixmap holds blue first
    bool from_floats = false;    // PIXEL_RGBA_FLOAT
    unsigned bytes_per_pixel = 0;
    size_t row_bytes = 0;
};

// The file's layout for pixmap as encoding asks.
PngFileRows PlanPngRows(const TPixmap& pixmap, const PngEncoding& encoding);

// Row y of the file's samples: the pixmap's own row where the layout is in
// place (blue still first where swap_red_blue says so), otherwise made into
// out, row_bytes long: a float's value f, held to [0, 1], as round(f x
// (2^bits - 1)); an 8-bit pixmap's ReadPixel colours (red, green, blue,
// alpha), each v x 257 at 16 bits; 16-bit samples big-endian, as PNG holds them.
const uint8_t* PngRowSamples(const PngFileRows& layout, int y, uint8_t* out);
