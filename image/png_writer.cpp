// SavePixmapAsPng: encodes a pixmap as an 8-bit PNG with libpng into the
// stream of a TOutputFile, which decides where the bytes go and when they
// replace the target. SavePixmapAsPngToStream is the encoder alone, onto a
// stream of the caller's. The rows go to libpng one by one, each with the filter
// libpng's own adaptive choice would take, found by ChoosePngRowFilter in vector
// code: the bytes are libpng's, the five trial filters per row are not run. libpng reports errors
// by longjmp, so the frames that call it hold only plain C data; the stream and the row table live
// in the caller. With a PngRowFeed the rows are encoded as they are made.
#include "image/png_writer.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <vector>

#include "image/output_file.h"
#include "image/png_filter_choice.h"
#include "image/stream.h"

namespace {

// Everything the libpng callbacks touch: plain data only.
struct PngSave {
    TStream* stream;
    png_structp png;
    png_infop info;
    bool write_failed;  // the file system did not take every byte
    int write_errno;    // and why
};

void WriteData(png_structp png, png_bytep data, size_t length) {
    auto* save = static_cast<PngSave*>(png_get_io_ptr(png));
    if (save->stream->Write(data, length) != length) {
        save->write_failed = true;
        save->write_errno = errno;
        png_error(png, "write failed");
    }
}

void FlushData(png_structp png) {
    auto* save = static_cast<PngSave*>(png_get_io_ptr(png));
    if (!save->stream->Flush()) {
        save->write_failed = true;
        save->write_errno = errno;
        png_error(png, "write failed");
    }
}

// Errors end the encode (the caller returns 0); warnings are dropped.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void OnWarning(png_structp, png_const_charp) {}

struct Layout {
    png_uint_32 width;
    png_uint_32 height;
    int colour_type;
    bool swap_red_blue;
    int level;
    unsigned bytes_per_pixel;
    PngRowFeed* feed;  // null: every row is ready
};

// libpng's flag for one filter type.
int LibpngFilterFlag(PngRowFilter filter) { return PNG_FILTER_NONE << static_cast<int>(filter); }

// The rows, each after telling libpng its filter. The first row keeps libpng's
// own adaptive choice (all filters allowed): it sets up the previous-row buffer
// the later filters need and the compressor settings as for an adaptive write.
void WriteRows(png_structp png, const Layout* layout, png_bytepp rows) {
    const size_t row_bytes = static_cast<size_t>(layout->width) * layout->bytes_per_pixel;
    const unsigned allowed = PngFiltersAllowed(layout->width, layout->height);
    for (png_uint_32 y = 0; y < layout->height; ++y) {
        if (layout->feed != nullptr) {
            layout->feed->AwaitRows(static_cast<int>(y) + 1);
        }
        if (y > 0) {
            const PngRowFilter filter = ChoosePngRowFilter(rows[y], rows[y - 1], row_bytes,
                                                           layout->bytes_per_pixel, allowed);
            png_set_filter(png, PNG_FILTER_TYPE_BASE, LibpngFilterFlag(filter));
        }
        png_write_row(png, rows[y]);
    }
}

// The whole file: signature, IHDR, IDAT, IEND, as png_write_png writes it. False when libpng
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
    png_write_info(png, info);
    if (layout->swap_red_blue) {
        // Swapping red and blue within each pixel changes no filter's score.
        png_set_bgr(png);
    }
    WriteRows(png, layout, rows);
    png_write_end(png, info);
    return true;
}

struct WriteStructRelease {
    PngSave* save;
    ~WriteStructRelease() { png_destroy_write_struct(&save->png, &save->info); }
};

}  // namespace

int SavePixmapAsPngToStream(const TPixmap& pixmap, TStream& stream, int compression,
                            SaveFailure* failure, PngRowFeed* feed) {
    SaveFailure ignored;
    SaveFailure& reason = failure != nullptr ? *failure : ignored;
    reason = {};
    Layout layout{static_cast<png_uint_32>(pixmap.width),
                  static_cast<png_uint_32>(pixmap.height),
                  PNG_COLOR_TYPE_RGB_ALPHA,
                  false,
                  std::min(std::max(compression, 0), 9),
                  4,
                  feed};
    PixmapRef converted;
    const TPixmap* source = &pixmap;
    switch (pixmap.format) {
        case PIXEL_GREY8:
            layout.colour_type = PNG_COLOR_TYPE_GRAY;
            layout.bytes_per_pixel = 1;
            break;
        case PIXEL_RGB888:
            layout.colour_type = PNG_COLOR_TYPE_RGB;
            layout.bytes_per_pixel = 3;
            break;
        case PIXEL_BGR888:
            layout.colour_type = PNG_COLOR_TYPE_RGB;
            layout.bytes_per_pixel = 3;
            layout.swap_red_blue = true;
            break;
        case PIXEL_RGBA8888:
            break;
        case PIXEL_BGRA8888:
            layout.swap_red_blue = true;
            break;
        default:
            // Alpha-only and unknown formats go out as an RGBA copy, of
            // the finished pixmap.
            if (feed != nullptr) {
                feed->AwaitRows(pixmap.height);
                layout.feed = nullptr;
            }
            converted = TPixmap::Create(pixmap.width, pixmap.height, PIXEL_RGBA8888, kRowAlignment);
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
            reason = {SaveFailure::kRefused, ENOMEM};
            return 0;
        }
        written = WritePngFile(&save, &layout, rows.data());
    }
    if (save.write_failed) {
        reason = {SaveFailure::kWriteFailed, save.write_errno};
        return 0;
    }
    if (!written) {
        reason = {SaveFailure::kRefused, 0};
        return 0;
    }
    return 1;
}

int SavePixmapAsPng(const TPixmap& pixmap, const std::string& url, int compression,
                    SaveFailure* failure, PngRowFeed* feed) {
    SaveFailure ignored;
    SaveFailure& reason = failure != nullptr ? *failure : ignored;
    reason = {};
    TOutputFile file;
    if (!file.Open(FileNameFromUrl(url), reason) ||
        SavePixmapAsPngToStream(pixmap, file.Stream(), compression, &reason, feed) == 0 ||
        !file.Commit(reason)) {
        return 0;
    }
    return 1;
}
