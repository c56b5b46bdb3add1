// SavePixmapAsPngToStream: encodes a pixmap as an 8-bit PNG with libpng onto a
// stream of the caller's. SavePixmapAsPng, the encoder into a temporary that
// replaces the target, is the system's (png_save_posix.cpp, png_save_win32.cpp).
// libpng reports errors by longjmp, so the frames that call it hold only plain
// C data; the temporary, the stream and the row table live in the caller.
#include "image/png_writer.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

#include "image/error.h"
#include "image/stream.h"

namespace {

// Everything the libpng callbacks touch: plain data only.
struct PngSave {
    TStream* stream;
    png_structp png;
    png_infop info;
    bool write_failed;  // the file system did not take every byte
};

void WriteData(png_structp png, png_bytep data, size_t length) {
    auto* save = static_cast<PngSave*>(png_get_io_ptr(png));
    if (save->stream->Write(data, length) != length) {
        save->write_failed = true;
        png_error(png, "write failed");
    }
}

void FlushData(png_structp png) {
    auto* save = static_cast<PngSave*>(png_get_io_ptr(png));
    if (!save->stream->Flush()) {
        save->write_failed = true;
        png_error(png, "write failed");
    }
}

// Errors end the encode (the caller returns 0 or raises); warnings are dropped.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void OnWarning(png_structp, png_const_charp) {}

struct Layout {
    png_uint_32 width;
    png_uint_32 height;
    int colour_type;
    bool swap_red_blue;
    int level;
};

// The whole file in one call: signature, IHDR, IDAT, IEND. False when libpng
// stopped with an error.
bool WritePngFile(PngSave* save, const Layout* layout, png_bytepp rows) {
    png_structp png = save->png;
    png_infop info = save->info;
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_write_fn(png, save, WriteData, FlushData);
    png_set_compression_level(png, layout->level);
    png_set_IHDR(png, info, layout->width, layout->height, 8, layout->colour_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, layout->swap_red_blue ? PNG_TRANSFORM_BGR : PNG_TRANSFORM_IDENTITY,
                  nullptr);
    return true;
}

struct WriteStructRelease {
    PngSave* save;
    ~WriteStructRelease() { png_destroy_write_struct(&save->png, &save->info); }
};

[[noreturn]] void RaiseWriteError() { throw TStreamError("Error writing to stream"); }

}  // namespace

int SavePixmapAsPngToStream(const TPixmap& pixmap, TStream& stream, int compression) {
    Layout layout{static_cast<png_uint_32>(pixmap.width), static_cast<png_uint_32>(pixmap.height),
                  PNG_COLOR_TYPE_RGB_ALPHA, false, std::min(std::max(compression, 0), 9)};
    PixmapRef converted;
    const TPixmap* source = &pixmap;
    switch (pixmap.format) {
        case PIXEL_GREY8:
            layout.colour_type = PNG_COLOR_TYPE_GRAY;
            break;
        case PIXEL_RGB888:
            layout.colour_type = PNG_COLOR_TYPE_RGB;
            break;
        case PIXEL_BGR888:
            layout.colour_type = PNG_COLOR_TYPE_RGB;
            layout.swap_red_blue = true;
            break;
        case PIXEL_RGBA8888:
            break;
        case PIXEL_BGRA8888:
            layout.swap_red_blue = true;
            break;
        default:
            // Alpha-only and unknown formats go out as an RGBA copy.
            converted = TPixmap::Create(pixmap.width, pixmap.height, PIXEL_RGBA8888, 4);
            for (int y = 0; y < pixmap.height; ++y) {
                for (int x = 0; x < pixmap.width; ++x) {
                    WritePixel(*converted, x, y, ReadPixel(pixmap, x, y));
                }
            }
            source = converted.get();
            break;
    }
    // libpng reads the rows in place, never writing to them.
    std::vector<png_bytep> rows(static_cast<size_t>(std::max(pixmap.height, 0)));
    for (size_t y = 0; y < rows.size(); ++y) {
        rows[y] = PixelPtr(*source, 0, static_cast<int>(y));
    }

    PngSave save{};
    save.stream = &stream;
    save.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &save, OnError, OnWarning);
    if (save.png != nullptr) {
        save.info = png_create_info_struct(save.png);
    }
    bool written = false;
    {
        WriteStructRelease release{&save};
        if (save.info == nullptr) {
            return 0;
        }
        written = WritePngFile(&save, &layout, rows.data());
    }
    if (save.write_failed) {
        RaiseWriteError();
    }
    return written ? 1 : 0;
}
