// Test crosses, reference panoramas and scratch folders.
#include "tests/support/cross_fixtures.h"

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "image/png_writer.h"
#include "projection/cross_sampler.h"

// Red and green carry the low bytes of x and y, and blue mixes both coordinates through a
// multiplicative hash, so pixels whose coordinates share low bytes can still differ in blue; each
// pixel packs alpha, red, green and blue from the high byte down.
PixmapRef MakeTestCross(int face_size, int format) {
    const int width = 4 * face_size;
    const int height = 3 * face_size;
    PixmapRef cross = TPixmap::Create(width, height, format, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t hash =
                (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 40503u);
            const uint32_t red = x & 0xFF;
            const uint32_t green = y & 0xFF;
            const uint32_t blue =
                (hash >> 13) & 0x7F;  // never pure white: white is the ink of the time
            // For RGBA the top alpha bit is always set, so alpha stays within 0x80 to 0xFF; every
            // other format gets an opaque 0xFF.
            const uint32_t alpha = format == PIXEL_RGBA8888 ? 0x80 | (hash & 0x7F) : 0xFF;
            WritePixel(*cross, x, y, (alpha << 24) | (red << 16) | (green << 8) | blue);
        }
    }
    return cross;
}

PixmapRef ExpectedPanorama(const TPixmap& source) {
    PixmapRef panorama = TPixmap::Create(kPanoramaWidth, kPanoramaHeight, PIXEL_RGB888, 4);
    // The cross is four faces wide, so the face size comes from its width.
    const int face_size = source.width / 4;
    for (int y = 0; y < kPanoramaHeight; ++y) {
        for (int x = 0; x < kPanoramaWidth; ++x) {
            // Each output pixel copies the one source pixel that CrossSample names, with no
            // filtering, into the column that PanoramaColumn gives for x.
            const CrossSampleResult sample = CrossSample(x, y, face_size);
            WritePixel(*panorama, PanoramaColumn(x), y, ReadPixel(source, sample.sx, sample.sy));
        }
    }
    return panorama;
}

void WritePng(const TPixmap& pixmap, const std::string& path, int level) {
    // Any return other than 1 from the writer counts as a failure.
    if (SavePixmapAsPng(pixmap, path, level) != 1) {
        throw std::runtime_error("cannot write " + path);
    }
}

void WriteJpeg(const TPixmap& pixmap, const std::string& path, int quality) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path);
    }
    jpeg_compress_struct compress;
    jpeg_error_mgr errors;
    // libjpeg's standard error manager ends the process on a fatal error rather than throwing;
    // rows are read pitch bytes apart, so padded pixmaps work, and the first width times 1 or 3
    // bytes of each row are taken as grey or RGB samples.
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    jpeg_stdio_dest(&compress, file);
    compress.image_width = pixmap.width;
    compress.image_height = pixmap.height;
    compress.input_components = pixmap.format == PIXEL_GREY8 ? 1 : 3;
    compress.in_color_space = pixmap.format == PIXEL_GREY8 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, quality, TRUE);
    jpeg_start_compress(&compress, TRUE);
    while (compress.next_scanline < compress.image_height) {
        JSAMPROW row = pixmap.pixels + static_cast<size_t>(compress.next_scanline) * pixmap.pitch;
        jpeg_write_scanlines(&compress, &row, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    std::fclose(file);
}

std::string InstallProgramCopy(const ScratchDir& folder, const char* program_path) {
    // copy_file with default options throws when the copy already exists, so a folder can take the
    // program only once.
    const std::string copy = folder / std::filesystem::path(program_path).filename().string();
    std::filesystem::copy_file(program_path, copy);
    return copy;
}

long long FirstDifference(const TPixmap& a, const TPixmap& b) {
    // Pixmaps of different sizes report index 0, as though the very first pixel differed.
    if (a.width != b.width || a.height != b.height) {
        return 0;
    }
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (ReadPixel(a, x, y) != ReadPixel(b, x, y)) {
                // The index is row-major: with a width of 8, pixel (3, 2) gives 19.
                return static_cast<long long>(y) * a.width + x;
            }
        }
    }
    return -1;
}
