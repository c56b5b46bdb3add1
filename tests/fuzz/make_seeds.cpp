// make_seeds: writes the small committed seed files of the fuzz targets
// (tests/fuzz/seeds/png and seeds/jpeg) with the real libpng and libjpeg, one
// tiny image for each layout the decoders handle differently.
// Usage: fuzz_make_seeds <seeds folder>
// jpeglib.h uses size_t and FILE without declaring them: they come first.
// clang-format off
#include <cstddef>
#include <cstdio>
// clang-format on
#include <jpeglib.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct PngSeed {
    const char* name;
    int width, height, colour_type, bit_depth;
    bool interlaced;
    bool transparency;
    bool text;  // a zTXt and an iTXt chunk, so the ancillary paths are seeded
};

// Row bytes of a PNG row as the file stores them.
size_t RowBytes(const PngSeed& seed) {
    // Palette and grey images both store one sample per pixel, so they fall to the last case.
    const int channels = seed.colour_type == PNG_COLOR_TYPE_RGB          ? 3
                         : seed.colour_type == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : seed.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                         : 1;
    // Bits are rounded up to whole bytes: 9 palette pixels at depth 4 make 36 bits and so 5 bytes,
    // while 8 RGB pixels at depth 16 make 48 bytes.
    return (static_cast<size_t>(seed.width) * channels * seed.bit_depth + 7) / 8;
}

void WritePngSeed(const std::string& folder, const PngSeed& seed) {
    const std::string path = folder + "/" + seed.name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // Any failure ends the tool with status 1, leaving no partial seed set unnoticed only by the
    // exit status.
    if (file == nullptr) std::exit(1);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on an error, so a failed write also exits with status 1.
    if (setjmp(png_jmpbuf(png))) std::exit(1);
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, seed.width, seed.height, seed.bit_depth, seed.colour_type,
                 seed.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Only the first two palette entries get alpha values; the tRNS rule leaves the other two
    // opaque.
    png_color palette[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    png_byte palette_alpha[2] = {0, 128};
    png_color_16 transparent{};
    // A grey or RGB sample of 1 is the transparent colour, set for every channel so the same
    // struct serves both colour types.
    transparent.gray = 1;
    transparent.red = transparent.green = transparent.blue = 1;
    if (seed.colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, palette, 4);
        if (seed.transparency) png_set_tRNS(png, info, palette_alpha, 2, nullptr);
    } else if (seed.transparency) {
        png_set_tRNS(png, info, nullptr, 0, &transparent);
    }
    if (seed.text) {
        png_text text[2] = {};
        text[0].compression = PNG_TEXT_COMPRESSION_zTXt;
        text[0].key = const_cast<char*>("Comment");
        text[0].text = const_cast<char*>("cube cross seed");
        // The iTXt chunk is compressed too, so both compressed text paths are seeded.
        text[1].compression = PNG_ITXT_COMPRESSION_zTXt;
        text[1].key = const_cast<char*>("Title");
        text[1].text = const_cast<char*>("seed");
        text[1].lang = const_cast<char*>("en");
        png_set_text(png, info, text, 2);
    }
    std::vector<png_byte> pixels(RowBytes(seed) * seed.height);
    // The byte pattern is truncated to 8 bits, so rows differ without any real picture.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<png_byte>(i * 37 + 11);
    if (seed.colour_type == PNG_COLOR_TYPE_PALETTE) {
        for (png_byte& b : pixels)
            b &= seed.bit_depth == 8 ? 3 : (seed.bit_depth == 4 ? 0x33 : 0x55);
    }
    std::vector<png_bytep> rows(seed.height);
    // Row pointers index into the one contiguous buffer, RowBytes apart.
    for (int y = 0; y < seed.height; ++y) rows[y] = pixels.data() + y * RowBytes(seed);
    png_set_rows(png, info, rows.data());
    // The identity transform writes the bytes exactly as filled, including 16-bit samples.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

struct JpegSeed {
    const char* name;
    int width, height, components;
    J_COLOR_SPACE colour_space;
    bool progressive;
    bool arithmetic;
    int restart_rows;
};

void WriteJpegSeed(const std::string& folder, const JpegSeed& seed) {
    const std::string path = folder + "/" + seed.name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::exit(1);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The standard error manager ends the process on a fatal libjpeg error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = seed.width;
    info.image_height = seed.height;
    info.input_components = seed.components;
    info.in_color_space = seed.colour_space;
    jpeg_set_defaults(&info);
    // Quality 50 with baseline forced keeps quantisation tables within 8 bits.
    jpeg_set_quality(&info, 50, TRUE);
    if (seed.progressive) jpeg_simple_progression(&info);
    info.arith_code = seed.arithmetic ? TRUE : FALSE;
    // A value of 1 puts a restart marker after every MCU row.
    info.restart_in_rows = seed.restart_rows;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(seed.width) * seed.components);
    while (info.next_scanline < info.image_height) {
        for (size_t i = 0; i < row.size(); ++i) {
            // Samples change with both column and scanline, so every row differs.
            row[i] = static_cast<JSAMPLE>(i * 29 + info.next_scanline * 53);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seeds folder>\n", argv[0]);
        return 2;
    }
    const std::string png_folder = std::string(argv[1]) + "/png";
    const std::string jpeg_folder = std::string(argv[1]) + "/jpeg";
    // The interlaced seeds are 9 x 7, so neither side is a multiple of the 8-pixel Adam7 block and
    // the passes end part-way.
    const PngSeed png_seeds[] = {
        {"grey1.png", 8, 6, PNG_COLOR_TYPE_GRAY, 1, false, false, false},
        {"grey8-trns.png", 8, 6, PNG_COLOR_TYPE_GRAY, 8, false, true, false},
        {"grey-alpha16-text.png", 8, 6, PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false, true},
        {"rgb8-interlaced.png", 9, 7, PNG_COLOR_TYPE_RGB, 8, true, false, false},
        {"rgb16-trns.png", 8, 6, PNG_COLOR_TYPE_RGB, 16, false, true, false},
        {"rgba8.png", 8, 6, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, false},
        {"palette4-trns-interlaced.png", 9, 7, PNG_COLOR_TYPE_PALETTE, 4, true, true, false},
    };
    for (const PngSeed& seed : png_seeds) WritePngSeed(png_folder, seed);
    // jpeg_set_defaults turns RGB input into subsampled YCbCr and keeps CMYK as four components;
    // 24 x 18 images do not fill whole MCUs, so the decoders meet partial blocks.
    const JpegSeed jpeg_seeds[] = {
        {"grey.jpg", 16, 12, 1, JCS_GRAYSCALE, false, false, 0},
        {"rgb-420.jpg", 24, 18, 3, JCS_RGB, false, false, 0},
        {"rgb-progressive.jpg", 24, 18, 3, JCS_RGB, true, false, 0},
        {"rgb-restart.jpg", 24, 18, 3, JCS_RGB, false, false, 1},
        {"rgb-arithmetic.jpg", 16, 12, 3, JCS_RGB, false, true, 0},
        {"cmyk.jpg", 8, 8, 4, JCS_CMYK, false, false, 0},
    };
    for (const JpegSeed& seed : jpeg_seeds) WriteJpegSeed(jpeg_folder, seed);
    return 0;
}
