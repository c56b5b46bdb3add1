// The deep PNG decoder and encoder, on libpng. The decoder is PngDecoder asked
// for RGBA rows at the file's depth, read straight into the float pixmap (a row
// of 16-bit RGBA takes half a float row) and then widened in place from its
// end, so no second image is held. libpng reports errors by longjmp, so the
// encoder's frames that call it hold only plain data.
#include "image/deep_png.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <utility>
#include <vector>

#include "image/png_decoder.h"

namespace {

void OnWarning(png_structp, png_const_charp) {}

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

namespace {

struct PngWrite {
    TStream* stream;
    png_structp png;
    png_infop info;
    bool write_failed;
    int write_errno;
};

void WriteToStream(png_structp png, png_bytep data, size_t length) {
    auto* write = static_cast<PngWrite*>(png_get_io_ptr(png));
    if (write->stream->Write(data, length) != length) {
        write->write_failed = true;
        write->write_errno = errno;
        png_error(png, "write failed");
    }
}

void FlushStream(png_structp) {}

void OnWriteError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

struct WriteLayout {
    png_uint_32 width;
    png_uint_32 height;
    int bits;
    int colour_type;
    int level;
};

bool WriteHeader(PngWrite* write, const WriteLayout* layout) {
    if (setjmp(png_jmpbuf(write->png))) {
        return false;
    }
    png_set_write_fn(write->png, write, WriteToStream, FlushStream);
    png_set_compression_level(write->png, layout->level);
    png_set_IHDR(write->png, write->info, layout->width, layout->height, layout->bits,
                 layout->colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(write->png, write->info);
    if (layout->bits == 16) {
        png_set_swap(write->png);  // our samples are native, PNG's big-endian
    }
    return true;
}

bool WriteOneRow(PngWrite* write, png_bytep row) {
    if (setjmp(png_jmpbuf(write->png))) {
        return false;
    }
    png_write_row(write->png, row);
    return true;
}

bool WriteEnd(PngWrite* write) {
    if (setjmp(png_jmpbuf(write->png))) {
        return false;
    }
    png_write_end(write->png, nullptr);
    return true;
}

struct WriteRelease {
    PngWrite* write;
    ~WriteRelease() { png_destroy_write_struct(&write->png, &write->info); }
};

// One panorama row as PNG samples.
void NarrowRow(const TPixmap& pixels, int y, int bits, int channels, uint8_t* out) {
    const float* in = FloatPixel(pixels, 0, y);
    const float top = bits == 16 ? 65535.0f : 255.0f;
    for (int x = 0; x < pixels.width; ++x) {
        for (int c = 0; c < channels; ++c) {
            const float f = in[4 * x + c];
            const float held = f > 1.0f ? 1.0f : (f >= 0.0f ? f : 0.0f);
            const auto value = static_cast<uint16_t>(held * top + 0.5f);
            const long long i = static_cast<long long>(x) * channels + c;
            if (bits == 16) {
                std::memcpy(out + 2 * i, &value, 2);
            } else {
                out[i] = static_cast<uint8_t>(value);
            }
        }
    }
}

}  // namespace

bool EncodeDeepPng(const TPixmap& pixels, int bits, bool alpha, int compression, TStream& stream,
                   SaveFailure& failure) {
    failure = {};
    PngWrite write{&stream, nullptr, nullptr, false, 0};
    write.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &write, OnWriteError, OnWarning);
    if (write.png != nullptr) {
        write.info = png_create_info_struct(write.png);
    }
    WriteRelease release{&write};
    const int channels = alpha ? 4 : 3;
    const WriteLayout layout{static_cast<png_uint_32>(pixels.width),
                             static_cast<png_uint_32>(pixels.height), bits,
                             alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                             std::min(std::max(compression, 0), 9)};
    std::vector<uint8_t> row(static_cast<size_t>(pixels.width) * channels * (bits / 8));
    bool written = write.info != nullptr && WriteHeader(&write, &layout);
    for (int y = 0; written && y < pixels.height; ++y) {
        NarrowRow(pixels, y, bits, channels, row.data());
        written = WriteOneRow(&write, row.data());
    }
    written = written && WriteEnd(&write);
    if (!written) {
        failure = write.write_failed ? SaveFailure{SaveFailure::kWriteFailed, write.write_errno}
                                     : SaveFailure{SaveFailure::kRefused, 0};
    }
    return written;
}
