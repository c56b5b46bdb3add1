// PngDecoder on libpng: the read callback, the header and size checks, the
// image-data budget fed by every read, the row loop over the passes, and the
// failure wording. libpng reports errors by longjmp, so the frames that call it
// hold only plain C data; pixmaps, vectors and strings live in the callers.
#include "image/png_decoder.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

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

// Deflate gives at most 1032 bytes for each byte it reads (a 258-byte match in
// two bits), so the image data takes at least 1/1032 of the pixel bytes.
constexpr long long kMaxDeflateRatio = 1032;

uint32_t BigEndian32(const unsigned char* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           bytes[3];
}

}  // namespace

// Everything the libpng callbacks touch: plain data only.
struct PngDecodeState {
    TStream* stream;
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngHeader header;
    bool ended_early = false;  // a read came back short: the file is truncated
    bool over_limit = false;   // libpng refused the header's width or height
    size_t consumed = 0;       // bytes delivered after the signature
    unsigned char head[kHeadBytes] = {};
    char message[160] = {};
    ImageDataBudget budget{PNG_IDAT_READ_SIZE, kMaxInflatingPastLastRow};
    uint64_t rows_left = UINT64_MAX;    // rows (of every pass) whose pixels are to come
    TDecodeWatcher* watcher = nullptr;  // told of each final row; may be null
};

namespace {

// Every request must be filled completely; a short read leaves through
// png_error, never as a C++ exception through libpng's frames.
void ReadData(png_structp png, png_bytep data, size_t length) {
    auto* decode = static_cast<PngDecodeState*>(png_get_io_ptr(png));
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
    auto* decode = static_cast<PngDecodeState*>(png_get_error_ptr(png));
    std::snprintf(decode->message, sizeof decode->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped; the one about the size limits is remembered so the
// failure can say "too large" rather than "damaged". Past the last row libpng
// warns only as it stops inflating (the stream ended with data after it, or
// held more than the image), so the budget stops counting there.
void OnWarning(png_structp png, png_const_charp message) {
    auto* decode = static_cast<PngDecodeState*>(png_get_error_ptr(png));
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
    auto* decode = static_cast<PngDecodeState*>(png_get_io_ptr(png));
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

bool ReadPngInfo(PngDecodeState* decode) {
    if (setjmp(png_jmpbuf(decode->png))) {
        return false;
    }
    png_read_info(decode->png, decode->info);
    return true;
}

// Asks libpng for the transforms that give the layout's rows.
void SetTransforms(png_structp png, const PngHeader& header, const PngRowLayout& layout) {
    if (!layout.keep_16_bits) {
        png_set_strip_16(png);
    } else if (header.bit_depth == 16 && std::endian::native == std::endian::little) {
        png_set_swap(png);  // PNG's samples are big-endian
    }
    png_set_expand(png);
    if (layout.grey_to_colour) {
        png_set_gray_to_rgb(png);
    }
    if (layout.opaque_alpha && !header.HasAlpha()) {
        png_set_add_alpha(png, header.bit_depth == 16 && layout.keep_16_bits ? 0xFFFF : 0xFF,
                          PNG_FILLER_AFTER);
    }
}

// Applies the transforms, checks that they give the rows the caller made room
// for, then decodes every row (all passes when interlaced) into rows and reads
// on to IEND.
bool ReadPngRows(PngDecodeState* decode, const PngRowLayout* layout, png_bytep const* rows) {
    png_structp png = decode->png;
    png_infop info = decode->info;
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    SetTransforms(png, decode->header, *layout);
    const int passes = png_set_interlace_handling(png);
    png_set_read_user_transform_fn(png, OnRowPixels);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (png_get_bit_depth(png, info) != layout->bit_depth ||
        png_get_channels(png, info) != layout->channels ||
        png_get_rowbytes(png, info) !=
            static_cast<size_t>(width) * layout->channels * (layout->bit_depth / 8)) {
        std::snprintf(decode->message, sizeof decode->message, "unexpected row layout");
        return false;
    }
    decode->rows_left = RowsWithPixels(width, height, passes > 1);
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

// Reads the signature. A stream too short to hold one has ended early (after
// saying what was there); other bytes are simply not PNG.
bool ReadSignature(PngDecodeState& decode, LoadFailure& failure) {
    png_byte signature[kSignatureBytes];
    const size_t got = decode.stream->Read(signature, kSignatureBytes);
    if (got < kSignatureBytes) {
        if (got == 0) {
            failure = {LoadFailure::kUnrecognised,
                       "not a " + ChainFormatTitles() + " image (the file is empty)"};
        } else if (png_sig_cmp(signature, 0, got) == 0) {
            failure = {LoadFailure::kDamaged, "damaged PNG data (the file ends early)"};
        } else {
            failure = {LoadFailure::kUnrecognised, ""};
        }
        decode.ended_early = true;
        return false;
    }
    if (png_sig_cmp(signature, 0, kSignatureBytes) != 0) {
        failure = {LoadFailure::kUnrecognised, ""};
        return false;
    }
    return true;
}

// Turns a decode that libpng ended into the reason a person reads.
void ExplainFailure(const PngDecodeState& decode, LoadFailure& failure) {
    if (decode.ended_early) {
        failure = {LoadFailure::kDamaged, "damaged PNG data (the file ends early)"};
        return;
    }
    if (decode.over_limit && std::memcmp(decode.head + 4, "IHDR", 4) == 0 &&
        !WithinImageLimits(BigEndian32(decode.head + 8), BigEndian32(decode.head + 12), 1,
                           failure)) {
        return;
    }
    failure = {LoadFailure::kDamaged, std::string("damaged PNG data (") + decode.message + ")"};
}

}  // namespace

PngDecoder::PngDecoder(TStream& stream) : decode_(std::make_unique<PngDecodeState>()) {
    decode_->stream = &stream;
}

PngDecoder::~PngDecoder() {
    if (decode_->png != nullptr) {
        png_destroy_read_struct(&decode_->png, &decode_->info, nullptr);
    }
}

bool PngDecoder::ReadHeader(LoadFailure& failure) {
    PngDecodeState& decode = *decode_;
    if (!ReadSignature(decode, failure)) {
        return false;
    }
    decode.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decode, OnError, OnWarning);
    if (decode.png != nullptr) {
        decode.info = png_create_info_struct(decode.png);
    }
    if (decode.info == nullptr) {
        failure = {LoadFailure::kTooLarge, "image too large (no memory for the PNG decoder)"};
        return false;
    }
    png_set_sig_bytes(decode.png, kSignatureBytes);
    png_set_read_fn(decode.png, &decode, ReadData);
    png_set_user_limits(decode.png, kMaxImageSide, kMaxImageSide);
    png_set_keep_unknown_chunks(decode.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_cache_max(decode.png, kMaxStoredChunks);
    png_set_chunk_malloc_max(decode.png, kMaxChunkBytes);
    if (!ReadPngInfo(&decode)) {
        ExplainFailure(decode, failure);
        return false;
    }
    decode.header.width = png_get_image_width(decode.png, decode.info);
    decode.header.height = png_get_image_height(decode.png, decode.info);
    decode.header.bit_depth = png_get_bit_depth(decode.png, decode.info);
    decode.header.colour_type = png_get_color_type(decode.png, decode.info);
    decode.header.transparency = png_get_valid(decode.png, decode.info, PNG_INFO_tRNS) != 0;
    return true;
}

const PngHeader& PngDecoder::Header() const { return decode_->header; }

// A stream too short to hold the image the header claims, even at deflate's
// best, would only run out of data after its whole pixmap had been made.
bool PngDecoder::ImageFits(int bytes_per_pixel, LoadFailure& failure) {
    const PngDecodeState& decode = *decode_;
    const PngHeader& header = decode.header;
    if (!WithinImageLimits(header.width, header.height, bytes_per_pixel, failure)) {
        return false;
    }
    const long size = decode.stream->Size();
    const long position = decode.stream->Position();
    if (size < 0 || position < 0 || position > size) {
        return true;
    }
    const long long pixel_bits =
        header.bit_depth * static_cast<long long>(png_get_channels(decode.png, decode.info));
    const long long pixel_bytes =
        static_cast<long long>(header.width) * header.height * pixel_bits / 8;
    if ((size - position + 1) * kMaxDeflateRatio >= pixel_bytes) {
        return true;
    }
    failure = {LoadFailure::kDamaged, "damaged PNG data (the file is too short for a " +
                                          std::to_string(header.width) + " x " +
                                          std::to_string(header.height) + " image)"};
    return false;
}

bool PngDecoder::ReadRows(const PngRowLayout& layout, unsigned char* const* rows,
                          TDecodeWatcher* watcher, LoadFailure& failure) {
    decode_->watcher = watcher;
    if (!ReadPngRows(decode_.get(), &layout, rows)) {
        ExplainFailure(*decode_, failure);
        return false;
    }
    return true;
}

bool PngDecoder::EndedEarly() const { return decode_->ended_early; }
