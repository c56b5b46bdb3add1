// The one PNG encoder: EncodePng hands libpng the rows one by one, each with
// the filter libpng's own adaptive choice would take, found by
// ChoosePngRowFilter in vector code: the bytes are libpng's, the five trial
// filters per row are not run. An 8-bit pixmap whose layout is the file's goes
// to libpng in place; any other (16 bits, floats, a layout the file does not
// have) is made into the file's samples a row at a time, the row before kept
// for the filter choice. 16-bit samples are made big-endian here, as PNG holds
// them, so the filter choice scores the bytes libpng filters. libpng reports
// errors by longjmp, so the frames that call it hold only plain C data; the
// stream and the row buffers live in the caller. With a PngRowFeed the rows
// are encoded as they are made.
#include "image/png_writer.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "image/output_file.h"
#include "image/png_codec.h"
#include "image/png_filter_choice.h"
#include "image/png_rows.h"
#include "image/png_strips.h"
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

// The file's layout and where its rows come from: plain data only.
struct RowSource {
    PngFileRows layout;
    int level;
    PngRowFeed* feed;  // null: every row is ready
    const char* xmp;   // the XMP text, NUL-terminated; null: none
    uint8_t* made[2];  // not in place: two rows of row_bytes, for row y in made[y % 2]
};

png_bytep RowOf(const RowSource* source, png_uint_32 y) {
    return const_cast<png_bytep>(
        PngRowSamples(source->layout, static_cast<int>(y), source->made[y % 2]));
}

// libpng's flag for one filter type.
int LibpngFilterFlag(PngRowFilter filter) { return PNG_FILTER_NONE << static_cast<int>(filter); }

// The rows, each after telling libpng its filter. The first row keeps libpng's
// own adaptive choice (all filters allowed): it sets up the previous-row buffer
// the later filters need and the compressor settings as for an adaptive write.
void WriteRows(png_structp png, const RowSource* source) {
    const PngFileRows& layout = source->layout;
    const unsigned allowed = PngFiltersAllowed(layout.width, layout.height);
    png_bytep above = nullptr;
    for (png_uint_32 y = 0; y < layout.height; ++y) {
        if (source->feed != nullptr) {
            source->feed->AwaitRows(static_cast<int>(y) + 1);
        }
        const png_bytep row = RowOf(source, y);
        if (y > 0) {
            const PngRowFilter filter =
                ChoosePngRowFilter(row, above, layout.row_bytes, layout.bytes_per_pixel, allowed);
            png_set_filter(png, PNG_FILTER_TYPE_BASE, LibpngFilterFlag(filter));
        }
        png_write_row(png, row);
        above = row;
    }
}

// The whole file: signature, IHDR, IDAT, IEND, as png_write_png writes it. False when libpng
// stopped with an error.
bool WritePngFile(PngSave* save, const RowSource* source) {
    png_structp png = save->png;
    png_infop info = save->info;
    const PngFileRows& layout = source->layout;
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_write_fn(png, save, WriteData, FlushData);
    png_set_compression_level(png, source->level);
    png_set_IHDR(png, info, layout.width, layout.height, layout.bits, layout.colour_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (source->xmp != nullptr) {
        // libpng copies the text; the chunk goes before the image data.
        png_text text{};
        text.compression = PNG_ITXT_COMPRESSION_NONE;
        text.key = const_cast<char*>("XML:com.adobe.xmp");
        text.text = const_cast<char*>(source->xmp);
        text.lang = const_cast<char*>("");
        text.lang_key = const_cast<char*>("");
        png_set_text(png, info, &text, 1);
    }
    png_write_info(png, info);
    if (layout.swap_red_blue) {
        // Swapping red and blue within each pixel changes no filter's score.
        png_set_bgr(png);
    }
    WriteRows(png, source);
    png_write_end(png, info);
    return true;
}

struct WriteStructRelease {
    PngSave* save;
    ~WriteStructRelease() { png_destroy_write_struct(&save->png, &save->info); }
};

}  // namespace

bool EncodePng(const TPixmap& pixmap, const PngEncoding& encoding, TStream& stream,
               SaveFailure& failure, std::string_view xmp) {
    failure = {};
    if (encoding.bits != 8 && encoding.bits != 16) {
        failure = {SaveFailure::kRefused, 0};
        return false;
    }
    if (encoding.threads > 0 && encoding.compression > 0) {
        return EncodePngInStrips(pixmap, encoding, stream, failure, xmp);
    }
    RowSource source{};
    source.layout = PlanPngRows(pixmap, encoding);
    source.level = std::min(std::max(encoding.compression, 0), 9);
    source.feed = encoding.feed;
    const std::string xmp_text(xmp);
    source.xmp = xmp_text.empty() ? nullptr : xmp_text.c_str();
    std::vector<uint8_t> made;
    if (!source.layout.in_place) {
        made.resize(2 * source.layout.row_bytes);
        source.made[0] = made.data();
        source.made[1] = made.data() + source.layout.row_bytes;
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
            failure = {SaveFailure::kRefused, ENOMEM};
            return false;
        }
        written = WritePngFile(&save, &source);
    }
    if (save.write_failed) {
        failure = {SaveFailure::kWriteFailed, save.write_errno};
        return false;
    }
    if (!written) {
        failure = {SaveFailure::kRefused, 0};
        return false;
    }
    return true;
}

bool EncodePngToFile(const TPixmap& pixmap, const PngEncoding& encoding, const std::string& url,
                     SaveFailure& failure) {
    failure = {};
    TOutputFile file;
    return file.Open(FileNameFromUrl(url), failure) &&
           EncodePng(pixmap, encoding, file.Stream(), failure) && file.Commit(failure);
}

int SavePixmapAsPng(const TPixmap& pixmap, const std::string& url, int compression,
                    SaveFailure* failure, PngRowFeed* feed) {
    SaveFailure ignored;
    const PngEncoding encoding{8, PngChannels::kAsPixmap, compression, feed};
    return EncodePngToFile(pixmap, encoding, url, failure != nullptr ? *failure : ignored) ? 1 : 0;
}

int SavePixmapAsPngToStream(const TPixmap& pixmap, TStream& stream, int compression,
                            SaveFailure* failure, PngRowFeed* feed) {
    SaveFailure ignored;
    const PngEncoding encoding{8, PngChannels::kAsPixmap, compression, feed};
    return EncodePng(pixmap, encoding, stream, failure != nullptr ? *failure : ignored) ? 1 : 0;
}

bool EncodePngImage(const TPixmap& pixels, const TEncodeRequest& request, TStream& stream,
                    SaveFailure& failure) {
    PngChannels channels = PngChannels::kAsPixmap;
    if (pixels.format == PIXEL_RGBA_FLOAT) {
        channels = request.alpha ? PngChannels::kRgba : PngChannels::kRgb;
    }
    return EncodePng(pixels,
                     {request.bits, channels, request.compression, request.feed, request.threads},
                     stream, failure, request.xmp);
}
