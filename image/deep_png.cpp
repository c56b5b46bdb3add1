// The deep PNG decoder and encoder, on libpng. The decoder reads rows straight
// into the float pixmap (a row of 16-bit RGBA takes half a float row) and then
// widens each row in place from its end, so no second image is held. libpng
// reports errors by longjmp, so the frames that call it hold only plain data.
#include "image/deep_png.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Deflate turns a byte into at most 1032 bytes: a file smaller than the rows
// over that cannot hold the image, and is refused before the pixmap is made.
constexpr long long kMaxDeflateRatio = 1032;

struct PngRead {
    const uint8_t* data;
    size_t size;
    size_t position;
    png_structp png;
    png_infop info;
    bool ended_early;
    char message[160];
};

void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    if (read->size - read->position < length) {
        read->ended_early = true;
        png_error(png, "the file ends early");
    }
    std::memcpy(out, read->data + read->position, length);
    read->position += length;
}

void OnReadError(png_structp png, png_const_charp message) {
    auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
    std::snprintf(read->message, sizeof read->message, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

bool ReadHeader(PngRead* read) {
    if (setjmp(png_jmpbuf(read->png))) {
        return false;
    }
    png_set_read_fn(read->png, read, ReadFromMemory);
    png_set_user_limits(read->png, kMaxImageSide, kMaxImageSide);
    png_set_keep_unknown_chunks(read->png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(read->png, 8 << 20);
    png_read_info(read->png, read->info);
    return true;
}

// Every sample out as RGBA of the file's depth (8 or 16), native byte order.
bool ReadRows(PngRead* read, png_bytepp rows) {
    png_structp png = read->png;
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    const int depth = png_get_bit_depth(png, read->info);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    if (depth == 16) {
        png_set_swap(png);
    }
    if ((png_get_color_type(png, read->info) & PNG_COLOR_MASK_ALPHA) == 0 &&
        !png_get_valid(png, read->info, PNG_INFO_tRNS)) {
        png_set_add_alpha(png, depth == 16 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, read->info);
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

struct ReadRelease {
    PngRead* read;
    ~ReadRelease() { png_destroy_read_struct(&read->png, &read->info, nullptr); }
};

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
    PngRead read{};
    read.data = data;
    read.size = size;
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, OnReadError, OnWarning);
    if (read.png != nullptr) {
        read.info = png_create_info_struct(read.png);
    }
    ReadRelease release{&read};
    if (read.info == nullptr) {
        failure = {LoadFailure::kTooLarge, "image too large (no memory for the PNG decoder)"};
        return false;
    }
    const auto damaged = [&] {
        failure = {LoadFailure::kDamaged,
                   std::string("damaged PNG data (") +
                       (read.ended_early ? "the file ends early" : read.message) + ")"};
        return false;
    };
    if (!ReadHeader(&read)) {
        return damaged();
    }
    const png_uint_32 width = png_get_image_width(read.png, read.info);
    const png_uint_32 height = png_get_image_height(read.png, read.info);
    const int depth = png_get_bit_depth(read.png, read.info);
    const int colour_type = png_get_color_type(read.png, read.info);
    if (!WithinImageLimits(width, height, BytesPerPixel(PIXEL_RGBA_FLOAT), failure)) {
        return false;
    }
    const long long row_bytes =
        (static_cast<long long>(width) * png_get_channels(read.png, read.info) * depth + 7) / 8 + 1;
    if (row_bytes * height / kMaxDeflateRatio > static_cast<long long>(size)) {
        failure = {LoadFailure::kDamaged, "damaged PNG data (the file is too short for a " +
                                              std::to_string(width) + " x " +
                                              std::to_string(height) + " image)"};
        return false;
    }
    image.bits = depth == 16 ? 16 : 8;
    image.alpha = (colour_type & PNG_COLOR_MASK_ALPHA) != 0 ||
                  png_get_valid(read.png, read.info, PNG_INFO_tRNS) != 0;
    image.linear = false;
    image.pixels = TPixmap::Create(static_cast<int>(width), static_cast<int>(height),
                                   PIXEL_RGBA_FLOAT, kRowAlignment);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = PixelPtr(*image.pixels, 0, static_cast<int>(y));
    }
    if (!ReadRows(&read, rows.data())) {
        image.pixels.reset();
        return damaged();
    }
    for (png_uint_32 y = 0; y < height; ++y) {
        WidenRow(rows[y], static_cast<int>(width), image.bits);
    }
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
