// Fixtures for the image tests: PNG and JPEG files encoded with the real libpng
// and libjpeg (any colour type, bit depth, tRNS, interlacing or component
// count), raw access to chunks, PNG files built chunk by chunk (image data that
// inflates to gigabytes among them), and where the public suites are.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scratch_files.h"

// A PNG to encode, rows already packed the way the file stores them (samples
// of less than 8 bits packed high bit first, 16-bit samples big-endian).
struct PngImage {
    int width = 0;
    int height = 0;
    int colour_type = PNG_COLOR_TYPE_GRAY;
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<Bytes> rows;
    std::vector<png_color> palette;
    Bytes palette_alpha;                      // tRNS of a palette image
    std::optional<png_color_16> transparent;  // tRNS of a grey or RGB image
};

Bytes EncodePng(const PngImage& image, int level = 6);

// A JPEG of width x height with samples in row order, components per pixel in
// colour_space (JCS_GRAYSCALE, JCS_RGB or JCS_CMYK); baseline, or progressive
// in libjpeg's usual scans.
Bytes EncodeJpeg(int width, int height, int components, int colour_space, const Bytes& samples,
                 int quality = 95, bool progressive = false);

uint32_t BigEndian32(const uint8_t* bytes);
void PutBigEndian32(uint8_t* bytes, uint32_t value);

// One chunk of a PNG file: where it starts (at its length field) and its parts.
struct Chunk {
    size_t offset = 0;
    std::string type;
    uint32_t length = 0;
    size_t data = 0;  // offset of the data
    uint32_t crc = 0;
};

// Walks the chunks after the signature; stops at the end or at a chunk that
// runs past the end.
std::vector<Chunk> ParseChunks(const Bytes& png);

// A whole chunk (length, type, data, CRC) ready to insert into a file.
Bytes MakeChunk(const std::string& type, const Bytes& data);

// Rewrites the CRC of the chunk at chunk.offset to match its type and data.
void FixCrc(Bytes& png, const Chunk& chunk);

// The parts joined end to end.
Bytes Join(std::initializer_list<Bytes> parts);

// The eight bytes every PNG file starts with.
extern const Bytes kPngSignature;

// An IHDR chunk (deflate, adaptive filters; interlace 1 is Adam7).
Bytes Ihdr(uint32_t width, uint32_t height, uint8_t bit_depth, uint8_t colour_type,
           uint8_t interlace = 0);

// The zlib stream split into IDAT chunks of at most 1 MiB (or chunk_bytes),
// as encoders do.
Bytes IdatChunks(const Bytes& stream, size_t chunk_bytes = 1 << 20);

// A complete zlib stream (header, data, Adler-32) that inflates to
// mebibytes MiB of zero bytes, a few hundred bytes per MiB.
Bytes ZeroBomb(uint64_t mebibytes);

// Where the public PNG and JPEG suites are, or empty when they are absent.
std::string TestDataDir();
