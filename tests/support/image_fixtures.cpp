// Encoders and file helpers for the image tests (real libpng, libjpeg, zlib).
#include "tests/support/image_fixtures.h"

#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace {

// libpng's write callback: the io pointer is the Bytes that EncodePng registers, and each block of
// encoded output is appended to it in order.
void AppendToBytes(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The output lives in memory, so a flush has nothing to do.
void NoFlush(png_structp) {}

}  // namespace

// Rows are written as given (PNG_TRANSFORM_IDENTITY), so each row must already be packed for its
// bit depth and colour type; libpng's errors longjmp back to the setjmp below, which frees the
// structs and throws.
Bytes EncodePng(const PngImage& image, int level) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    for (const Bytes& row : image.rows) {
        // libpng takes non-const row pointers; these point into image.rows, which outlives the
        // write.
        rows.push_back(const_cast<png_bytep>(row.data()));
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("fixture: libpng refused the image");
    }
    png_set_write_fn(png, &out, AppendToBytes, NoFlush);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, image.width, image.height, image.bit_depth, image.colour_type,
                 image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // PLTE and a palette tRNS are written only when given, and transparent adds the single-colour
    // tRNS that grey and RGB images use.
    if (!image.palette.empty()) {
        png_set_PLTE(png, info, image.palette.data(), static_cast<int>(image.palette.size()));
    }
    if (!image.palette_alpha.empty()) {
        png_set_tRNS(png, info, image.palette_alpha.data(),
                     static_cast<int>(image.palette_alpha.size()), nullptr);
    }
    if (image.transparent) {
        png_color_16 colour = *image.transparent;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {

// pub must stay the first member, because libjpeg hands back only &pub and the handler casts it to
// the whole struct to reach the jump buffer.
struct JpegErrors {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Stands in for libjpeg's default exit, so a refused image unwinds to EncodeJpeg's setjmp and
// becomes an exception.
void JpegFixtureError(j_common_ptr info) {
    longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

}  // namespace

// samples holds unpadded rows of width * components bytes, top row first, and colour_space is a
// J_COLOR_SPACE value passed as an int; jpeg_mem_dest allocates the output buffer, which is freed
// with free on success and on the error path alike.
Bytes EncodeJpeg(int width, int height, int components, int colour_space, const Bytes& samples,
                 int quality, bool progressive) {
    jpeg_compress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JpegFixtureError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        throw std::runtime_error("fixture: libjpeg refused the image");
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = static_cast<J_COLOR_SPACE>(colour_space);
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // This switches libjpeg to its default progressive scan script.
    if (progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(samples.data() + size_t{info.next_scanline} * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// For example, the bytes 00 00 01 02 give 258.
uint32_t BigEndian32(const uint8_t* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           bytes[3];
}

void PutBigEndian32(uint8_t* bytes, uint32_t value) {
    bytes[0] = value >> 24;
    bytes[1] = value >> 16;
    bytes[2] = value >> 8;
    bytes[3] = value;
}

// Walks the chunks after the 8-byte signature, each made of 4 bytes of length, 4 of type, the data
// and 4 of CRC; CRCs are recorded but not checked, and a chunk whose declared length runs past the
// end stops the walk, so a truncated tail is dropped without notice.
std::vector<Chunk> ParseChunks(const Bytes& png) {
    std::vector<Chunk> chunks;
    size_t offset = 8;
    while (offset + 12 <= png.size()) {
        Chunk chunk;
        chunk.offset = offset;
        chunk.length = BigEndian32(&png[offset]);
        chunk.type.assign(reinterpret_cast<const char*>(&png[offset + 4]), 4);
        chunk.data = offset + 8;
        if (chunk.data + chunk.length + 4 > png.size()) {
            break;
        }
        chunk.crc = BigEndian32(&png[chunk.data + chunk.length]);
        chunks.push_back(chunk);
        offset = chunk.data + chunk.length + 4;
    }
    return chunks;
}

// The CRC covers the type and the data but not the length, as PNG defines; empty data gives a
// 12-byte chunk, and type must hold at least 4 characters.
Bytes MakeChunk(const std::string& type, const Bytes& data) {
    Bytes chunk(12 + data.size());
    PutBigEndian32(chunk.data(), static_cast<uint32_t>(data.size()));
    std::memcpy(&chunk[4], type.data(), 4);
    if (!data.empty()) {
        std::memcpy(&chunk[8], data.data(), data.size());
    }
    const uLong crc = crc32(0, &chunk[4], static_cast<uInt>(data.size() + 4));
    PutBigEndian32(&chunk[8 + data.size()], static_cast<uint32_t>(crc));
    return chunk;
}

// Meant for a chunk edited in place: the length comes from the parsed chunk, so an edit must keep
// the data the same size.
void FixCrc(Bytes& png, const Chunk& chunk) {
    const uLong crc = crc32(0, &png[chunk.offset + 4], chunk.length + 4);
    PutBigEndian32(&png[chunk.data + chunk.length], static_cast<uint32_t>(crc));
}

std::string TestDataDir() {
    // Returns an empty string when the folder is missing, so callers can tell there is no test
    // data.
    const std::string dir = C2L_TESTDATA_DIR;
    return std::filesystem::is_directory(dir) ? dir : std::string();
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Bytes kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

Bytes Ihdr(uint32_t width, uint32_t height, uint8_t bit_depth, uint8_t colour_type,
           uint8_t interlace) {
    // Bytes 10 and 11, the compression and filter methods, stay 0, the only values PNG defines.
    Bytes data(13, 0);
    PutBigEndian32(&data[0], width);
    PutBigEndian32(&data[4], height);
    data[8] = bit_depth;
    data[9] = colour_type;
    data[12] = interlace;
    return MakeChunk("IHDR", data);
}

// Splits the stream into IDAT chunks of chunk_bytes each, with the last holding the rest: 10 bytes
// split by 4 give chunks of 4, 4 and 2, and an empty stream gives none.
Bytes IdatChunks(const Bytes& stream, size_t chunk_bytes) {
    Bytes chunks;
    for (size_t at = 0; at < stream.size(); at += chunk_bytes) {
        const size_t end = std::min<size_t>(stream.size(), at + chunk_bytes);
        const Bytes chunk = MakeChunk("IDAT", Bytes(stream.begin() + at, stream.begin() + end));
        chunks.insert(chunks.end(), chunk.begin(), chunk.end());
    }
    return chunks;
}

namespace {

constexpr uint64_t kMebibyte = 1 << 20;

// A raw deflate piece that inflates to 1 MiB of zero bytes on its own: one
// literal zero, then run-length matches; sync-flushed, so pieces can follow
// one another in a stream.
const Bytes& ZeroMebibytePiece() {
    // Built once on first use and then shared; window bits of -15 ask zlib for raw deflate with no
    // header or trailer, and Z_RLE finds the runs of zeros as matches at distance 1.
    static const Bytes piece = [] {
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_RLE);
        Bytes zeros(kMebibyte, 0);
        // The extra 64 bytes beyond deflateBound leave room for the marker that the sync flush
        // adds.
        Bytes out(deflateBound(&z, zeros.size()) + 64);
        z.next_in = zeros.data();
        z.avail_in = static_cast<uInt>(zeros.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_SYNC_FLUSH);
        // The bytes made, as zlib counts them (never more than out holds).
        out.resize(std::min(out.size(), static_cast<size_t>(z.total_out)));
        deflateEnd(&z);
        return out;
    }();
    return piece;
}

}  // namespace

Bytes ZeroBomb(uint64_t mebibytes) {
    const Bytes& piece = ZeroMebibytePiece();
    // The raw pieces sit inside a zlib stream, with two header bytes in front and the Adler-32
    // check after.
    Bytes stream = {0x78, 0xDA};
    // Reserves room for the header, every piece, the 2-byte final block and the 4-byte check in
    // one go.
    stream.reserve(2 + piece.size() * mebibytes + 6);
    for (uint64_t i = 0; i < mebibytes; ++i) {
        stream.insert(stream.end(), piece.begin(), piece.end());
    }
    stream.push_back(0x03);  // final fixed-Huffman block holding only its end code
    stream.push_back(0x00);
    // Adler-32 of n zero bytes: a stays 1, b grows by 1 a byte.
    const uint32_t adler = static_cast<uint32_t>(((mebibytes * kMebibyte) % 65521) << 16 | 1);
    // The check value is written most significant byte first.
    for (int shift = 24; shift >= 0; shift -= 8) {
        stream.push_back(static_cast<uint8_t>(adler >> shift));
    }
    return stream;
}
