// TPixmapLoaderPNG: decodes PNG data with libpng, 16-bit samples stripped to
// their high byte and palettes, low bit depths and tRNS expanded, straight into
// the pixmap rows. A header claiming more than the file can hold, and image
// data inflating far past the last row (ImageDataBudget), are refused before
// they cost memory or time. A watcher hears of each row as it is final (of the
// last pass, for an interlaced image). libpng reports errors by longjmp, so the frames that call it
// hold only plain C data; pixmaps, vectors and strings live in the caller.
#include "image/png_loader.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "image/image_data_budget.h"

namespace {

constexpr size_t kSignatureBytes = 8;

// Bytes after the signature kept for the size message: IHDR's length, type,
// width and height.
constexpr size_t kHeadBytes = 16;

// Chunks other than IHDR, PLTE, tRNS, IDAT and IEND do not change the pixels
// (no gamma or background transform is applied), so they are skipped unread
// rather than stored: a file full of huge or compressed text chunks then costs
// no memory. These limits are a second line behind that.
constexpr png_uint_32 kMaxStoredChunks = 128;
constexpr png_alloc_size_t kMaxChunkBytes = 8 << 20;

// Once the last row is out, libpng goes on inflating whatever image data
// follows, to the end of the stream. A real encoder ends the stream within a
// few bytes of the last row; this much inflating past it (a few tens of
// milliseconds) means a bomb, refused before libpng does more. libpng asks for
// image data PNG_IDAT_READ_SIZE bytes at a time to feed its inflater, and skips
// data it will not inflate in smaller pieces.
constexpr uint64_t kMaxInflatingPastLastRow = 64 << 20;

// Everything the libpng callbacks touch: plain data only.
struct PngDecode {
    TStream* stream;
    png_structp png;
    png_infop info;
    bool ended_early;  // a read came back short: the file is truncated
    bool over_limit;   // libpng refused the header's width or height
    size_t consumed;   // bytes delivered after the signature
    unsigned char head[kHeadBytes];
    char message[160];
    ImageDataBudget budget{PNG_IDAT_READ_SIZE, kMaxInflatingPastLastRow};
    uint64_t rows_left = UINT64_MAX;  // rows (of every pass) whose pixels are to come
    TDecodeWatcher* watcher;          // told of each final row; may be null
};

uint32_t BigEndian32(const unsigned char* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           bytes[3];
}

// Every request must be filled completely; a short read leaves through
// png_error, never as a C++ exception through libpng's frames.
void ReadData(png_structp png, png_bytep data, size_t length) {
    auto* decode = static_cast<PngDecode*>(png_get_io_ptr(png));
    const size_t got = decode->stream->Read(data, length);
    if (decode->consumed < kHeadBytes) {
        const size_t keep = std::min(got, kHeadBytes - decode->consumed);
        std::memcpy(decode->head + decode->consumed, data, keep);
    }
    decode->consumed += got;
    if (got != length) {
        decode->ended_early = true;
        png_error(png, "the file ends early");
    }
    if (!decode->budget.Deliver(data, got)) {
        png_error(png, "compressed image data goes on far past the last row");
    }
}

void OnError(png_structp png, png_const_charp message) {
    auto* decode = static_cast<PngDecode*>(png_get_error_ptr(png));
    std::snprintf(decode->message, sizeof decode->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped; the one about the size limits is remembered so the
// failure can say "too large" rather than "damaged". Past the last row libpng
// warns only as it stops inflating (the stream ended with data after it, or
// held more than the image), so the budget stops counting there.
void OnWarning(png_structp png, png_const_charp message) {
    auto* decode = static_cast<PngDecode*>(png_get_error_ptr(png));
    if (decode->rows_left == 0) {
        decode->budget.InflatingOver();
    }
    if (std::strstr(message, "exceeds user limit") != nullptr) {
        decode->over_limit = true;
    }
}

// Called by libpng for each row (of each pass) once its pixels are inflated
// and transformed, before libpng looks for the end of the stream; the pixels
// are left as they are.
void OnRowPixels(png_structp png, png_row_infop, png_bytep) {
    auto* decode = static_cast<PngDecode*>(png_get_io_ptr(png));
    if (decode->rows_left > 0 && --decode->rows_left == 0) {
        decode->budget.LastRowOut();
    }
}

// The rows libpng produces pixels for: every row, or for an interlaced image
// the rows of each pass that has any columns.
uint64_t RowsWithPixels(png_uint_32 width, png_uint_32 height, bool interlaced) {
    if (!interlaced) {
        return height;
    }
    uint64_t rows = 0;
    for (int pass = 0; pass < 7; ++pass) {
        if (PNG_PASS_COLS(width, pass) != 0) {
            rows += PNG_PASS_ROWS(height, pass);
        }
    }
    return rows;
}

bool ReadPngInfo(PngDecode* decode) {
    if (setjmp(png_jmpbuf(decode->png))) {
        return false;
    }
    png_read_info(decode->png, decode->info);
    return true;
}

// Applies the transforms, checks that they give the rows the pixmap was made
// for, then decodes every row (all passes when interlaced) into rows and reads
// on to IEND.
bool ReadPngRows(PngDecode* decode, bool grey_to_colour, int channels, png_bytepp rows) {
    png_structp png = decode->png;
    png_infop info = decode->info;
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_strip_16(png);
    png_set_expand(png);
    if (grey_to_colour) {
        png_set_gray_to_rgb(png);
    }
    const int passes = png_set_interlace_handling(png);
    png_set_read_user_transform_fn(png, OnRowPixels);
    png_read_update_info(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const size_t row_bytes = png_get_rowbytes(png, info);
    if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != channels ||
        row_bytes != png_get_image_width(png, info) * channels) {
        std::snprintf(decode->message, sizeof decode->message, "unexpected row layout");
        return false;
    }
    decode->rows_left = RowsWithPixels(png_get_image_width(png, info), height, passes > 1);
    // png_read_image row by row: the last call looks for the end of the stream
    // (inflating what follows the last row), and after it libpng only skips
    // chunks on its way to IEND.
    for (int pass = 0; pass < passes; ++pass) {
        const bool final_rows = pass == passes - 1 && decode->watcher != nullptr;
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, rows[y], nullptr);
            if (final_rows) {
                decode->watcher->RowsDecoded(static_cast<int>(y) + 1);
            }
        }
    }
    decode->budget.InflatingOver();
    png_read_end(png, nullptr);
    return true;
}

struct ReadStructRelease {
    PngDecode* decode;
    ~ReadStructRelease() { png_destroy_read_struct(&decode->png, &decode->info, nullptr); }
};

// Deflate gives at most 1032 bytes for each byte it reads (a 258-byte match in
// two bits), so the image data takes at least 1/1032 of the pixel bytes.
constexpr long long kMaxDeflateRatio = 1032;

// False, with the reason, when the rest of the stream is too short to hold the
// image the header claims even at deflate's best; such a file would only run
// out of data after its whole pixmap had been made. True when the stream's
// size is not known.
bool DataCanHoldImage(TStream& stream, const PngDecode& decode, LoadFailure& failure) {
    const long size = stream.Size();
    const long position = stream.Position();
    if (size < 0 || position < 0 || position > size) {
        return true;
    }
    const png_uint_32 width = png_get_image_width(decode.png, decode.info);
    const png_uint_32 height = png_get_image_height(decode.png, decode.info);
    const long long pixel_bits =
        png_get_bit_depth(decode.png, decode.info) * png_get_channels(decode.png, decode.info);
    const long long pixel_bytes = static_cast<long long>(width) * height * pixel_bits / 8;
    if ((size - position + 1) * kMaxDeflateRatio >= pixel_bytes) {
        return true;
    }
    failure = {LoadFailure::kDamaged, "damaged PNG data (the file is too short for a " +
                                          std::to_string(width) + " x " + std::to_string(height) +
                                          " image)"};
    return false;
}

// Reads the signature. A file too short to hold one raises the stream error
// (after saying what was there); other bytes are simply not PNG.
bool ReadSignature(TStream& stream, LoadFailure& failure) {
    png_byte signature[kSignatureBytes];
    const size_t got = stream.Read(signature, kSignatureBytes);
    if (got < kSignatureBytes) {
        if (got == 0) {
            failure = {LoadFailure::kUnrecognised, "not a PNG or JPEG image (the file is empty)"};
        } else if (png_sig_cmp(signature, 0, got) == 0) {
            failure = {LoadFailure::kDamaged, "damaged PNG data (the file ends early)"};
        } else {
            failure = {LoadFailure::kUnrecognised, ""};
        }
        throw TStreamError("Error reading from stream");
    }
    if (png_sig_cmp(signature, 0, kSignatureBytes) != 0) {
        failure = {LoadFailure::kUnrecognised, ""};
        return false;
    }
    return true;
}

// Turns a decode that libpng ended into the reason a person reads.
void ExplainFailure(const PngDecode& decode, LoadFailure& failure) {
    if (decode.ended_early) {
        failure = {LoadFailure::kDamaged, "damaged PNG data (the file ends early)"};
        throw TStreamError("Error reading from stream");
    }
    if (decode.over_limit && std::memcmp(decode.head + 4, "IHDR", 4) == 0 &&
        !WithinImageLimits(BigEndian32(decode.head + 8), BigEndian32(decode.head + 12), 1,
                           failure)) {
        return;
    }
    failure = {LoadFailure::kDamaged, std::string("damaged PNG data (") + decode.message + ")"};
}

}  // namespace

PixmapRef TPixmapLoaderPNG::LoadPixmap(TStream& stream, LoadFailure& failure) {
    return LoadPixmapWatched(stream, failure, nullptr);
}

PixmapRef TPixmapLoaderPNG::LoadPixmapWatched(TStream& stream, LoadFailure& failure,
                                              TDecodeWatcher* watcher) {
    if (!ReadSignature(stream, failure)) {
        return nullptr;
    }
    PngDecode decode{};
    decode.stream = &stream;
    decode.watcher = watcher;
    decode.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decode, OnError, OnWarning);
    if (decode.png != nullptr) {
        decode.info = png_create_info_struct(decode.png);
    }
    ReadStructRelease release{&decode};
    if (decode.info == nullptr) {
        failure = {LoadFailure::kTooLarge, "image too large (no memory for the PNG decoder)"};
        return nullptr;
    }
    png_set_sig_bytes(decode.png, kSignatureBytes);
    png_set_read_fn(decode.png, &decode, ReadData);
    png_set_user_limits(decode.png, kMaxImageSide, kMaxImageSide);
    png_set_keep_unknown_chunks(decode.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_cache_max(decode.png, kMaxStoredChunks);
    png_set_chunk_malloc_max(decode.png, kMaxChunkBytes);

    if (!ReadPngInfo(&decode)) {
        ExplainFailure(decode, failure);
        return nullptr;
    }
    const png_uint_32 width = png_get_image_width(decode.png, decode.info);
    const png_uint_32 height = png_get_image_height(decode.png, decode.info);
    const int colour_type = png_get_color_type(decode.png, decode.info);
    const bool transparency = png_get_valid(decode.png, decode.info, PNG_INFO_tRNS) != 0;

    // The pixmap format follows from the header alone; grey with alpha comes
    // out of libpng already widened to red = green = blue = grey.
    int format;
    bool grey_to_colour = false;
    switch (colour_type) {
        case PNG_COLOR_TYPE_GRAY:
            format = transparency ? PIXEL_RGBA8888 : PIXEL_GREY8;
            grey_to_colour = transparency;
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            format = PIXEL_RGBA8888;
            grey_to_colour = true;
            break;
        case PNG_COLOR_TYPE_RGB:
        case PNG_COLOR_TYPE_PALETTE:
            format = transparency ? PIXEL_RGBA8888 : PIXEL_RGB888;
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            format = PIXEL_RGBA8888;
            break;
        default:
            failure = {LoadFailure::kUnsupported,
                       "unsupported PNG colour type " + std::to_string(colour_type)};
            return nullptr;
    }
    const int channels = BytesPerPixel(format);
    if (!WithinImageLimits(width, height, channels, failure) ||
        !DataCanHoldImage(stream, decode, failure)) {
        return nullptr;
    }
    PixmapRef pixmap = TPixmap::Create(
        static_cast<int>(width), static_cast<int>(height), format, kRowAlignment,
        watcher != nullptr && watcher->FaultsPagesIn() ? TPixmap::kFaultOnUse : TPixmap::kFaultNow);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = PixelPtr(*pixmap, 0, static_cast<int>(y));
    }
    if (watcher != nullptr) {
        watcher->PixmapCreated(pixmap);
    }
    if (!ReadPngRows(&decode, grey_to_colour, channels, rows.data())) {
        ExplainFailure(decode, failure);
        return nullptr;
    }
    return pixmap;
}
