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
    const TPixmap* pixmap;
    png_uint_32 width;
    png_uint_32 height;
    int bits;  // per sample: 8 or 16
    int colour_type;
    int channels;        // 1, 3 or 4, as colour_type says
    bool in_place;       // the pixmap's rows are the file's (8 bits only)
    bool swap_red_blue;  // in place: the pixmap holds blue first
    bool from_floats;    // PIXEL_RGBA_FLOAT
    unsigned bytes_per_pixel;
    size_t row_bytes;
    int level;
    PngRowFeed* feed;  // null: every row is ready
    const char* xmp;   // the XMP text, NUL-terminated; null: none
    uint8_t* made[2];  // not in place: two rows of row_bytes, for row y in made[y % 2]
};

void PutSample(uint8_t* out, size_t i, unsigned value, int bits) {
    if (bits == 16) {
        out[2 * i] = static_cast<uint8_t>(value >> 8);  // PNG's samples are big-endian
        out[2 * i + 1] = static_cast<uint8_t>(value);
    } else {
        out[i] = static_cast<uint8_t>(value);
    }
}

// Row y of floats as samples: f held to [0, 1], then round(f x (2^bits - 1)).
void MakeFloatRow(const RowSource* source, int y, uint8_t* out) {
    const auto* in = reinterpret_cast<const float*>(PixelPtr(*source->pixmap, 0, y));
    const float top = source->bits == 16 ? 65535.0f : 255.0f;
    for (png_uint_32 x = 0; x < source->width; ++x) {
        for (int c = 0; c < source->channels; ++c) {
            const float f = in[4 * x + c];
            const float held = f > 1.0f ? 1.0f : (f >= 0.0f ? f : 0.0f);
            PutSample(out, static_cast<size_t>(x) * source->channels + c,
                      static_cast<uint16_t>(held * top + 0.5f), source->bits);
        }
    }
}

// Row y of an 8-bit pixmap of any format, through its ReadPixel colours: red
// (the grey of a grey pixmap), green, blue, alpha, each v x 257 at 16 bits.
void MakeNarrowRow(const RowSource* source, int y, uint8_t* out) {
    const unsigned scale = source->bits == 16 ? 257 : 1;
    for (png_uint_32 x = 0; x < source->width; ++x) {
        const uint32_t argb = ReadPixel(*source->pixmap, static_cast<int>(x), y);
        const unsigned samples[4] = {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF,
                                     argb >> 24};
        for (int c = 0; c < source->channels; ++c) {
            PutSample(out, static_cast<size_t>(x) * source->channels + c, samples[c] * scale,
                      source->bits);
        }
    }
}

png_bytep RowOf(const RowSource* source, png_uint_32 y) {
    if (source->in_place) {
        return PixelPtr(*source->pixmap, 0, static_cast<int>(y));
    }
    uint8_t* out = source->made[y % 2];
    if (source->from_floats) {
        MakeFloatRow(source, static_cast<int>(y), out);
    } else {
        MakeNarrowRow(source, static_cast<int>(y), out);
    }
    return out;
}

// libpng's flag for one filter type.
int LibpngFilterFlag(PngRowFilter filter) { return PNG_FILTER_NONE << static_cast<int>(filter); }

// The rows, each after telling libpng its filter. The first row keeps libpng's
// own adaptive choice (all filters allowed): it sets up the previous-row buffer
// the later filters need and the compressor settings as for an adaptive write.
void WriteRows(png_structp png, const RowSource* source) {
    const unsigned allowed = PngFiltersAllowed(source->width, source->height);
    png_bytep above = nullptr;
    for (png_uint_32 y = 0; y < source->height; ++y) {
        if (source->feed != nullptr) {
            source->feed->AwaitRows(static_cast<int>(y) + 1);
        }
        const png_bytep row = RowOf(source, y);
        if (y > 0) {
            const PngRowFilter filter =
                ChoosePngRowFilter(row, above, source->row_bytes, source->bytes_per_pixel, allowed);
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
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_write_fn(png, save, WriteData, FlushData);
    png_set_compression_level(png, source->level);
    png_set_IHDR(png, info, source->width, source->height, source->bits, source->colour_type,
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
    if (source->swap_red_blue) {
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

// The file's layout for pixmap as encoding asks.
RowSource PlanRows(const TPixmap& pixmap, const PngEncoding& encoding) {
    RowSource source{};
    source.pixmap = &pixmap;
    source.width = static_cast<png_uint_32>(std::max(pixmap.width, 0));
    source.height = static_cast<png_uint_32>(std::max(pixmap.height, 0));
    source.bits = encoding.bits;
    source.level = std::min(std::max(encoding.compression, 0), 9);
    source.feed = encoding.feed;
    source.from_floats = pixmap.format == PIXEL_RGBA_FLOAT;
    PngChannels channels = encoding.channels;
    if (channels == PngChannels::kAsPixmap) {
        switch (pixmap.format) {
            case PIXEL_GREY8:
                source.colour_type = PNG_COLOR_TYPE_GRAY;
                source.channels = 1;
                break;
            case PIXEL_RGB888:
            case PIXEL_BGR888:
                channels = PngChannels::kRgb;
                break;
            default:
                channels = PngChannels::kRgba;
                break;
        }
    }
    if (channels == PngChannels::kRgb) {
        source.colour_type = PNG_COLOR_TYPE_RGB;
        source.channels = 3;
    } else if (channels == PngChannels::kRgba) {
        source.colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
        source.channels = 4;
    }
    const int format = pixmap.format;
    source.in_place =
        source.bits == 8 &&
        ((format == PIXEL_GREY8 && source.channels == 1) ||
         ((format == PIXEL_RGB888 || format == PIXEL_BGR888) && source.channels == 3) ||
         ((format == PIXEL_RGBA8888 || format == PIXEL_BGRA8888) && source.channels == 4));
    source.swap_red_blue = source.in_place && (format == PIXEL_BGR888 || format == PIXEL_BGRA8888);
    source.bytes_per_pixel = static_cast<unsigned>(source.channels * source.bits / 8);
    source.row_bytes = static_cast<size_t>(source.width) * source.bytes_per_pixel;
    return source;
}

}  // namespace

bool EncodePng(const TPixmap& pixmap, const PngEncoding& encoding, TStream& stream,
               SaveFailure& failure, std::string_view xmp) {
    failure = {};
    if (encoding.bits != 8 && encoding.bits != 16) {
        failure = {SaveFailure::kRefused, 0};
        return false;
    }
    RowSource source = PlanRows(pixmap, encoding);
    const std::string xmp_text(xmp);
    source.xmp = xmp_text.empty() ? nullptr : xmp_text.c_str();
    std::vector<uint8_t> made;
    if (!source.in_place) {
        made.resize(2 * source.row_bytes);
        source.made[0] = made.data();
        source.made[1] = made.data() + source.row_bytes;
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
    return EncodePng(pixels, {request.bits, channels, request.compression, request.feed}, stream,
                     failure, request.xmp);
}
