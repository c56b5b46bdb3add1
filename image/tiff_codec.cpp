// libtiff reads and writes through our own procedures over memory, so a file
// of standard input or one being replaced is no different from any other.
// Its messages go to a handler that keeps the first error for the reason
// given, and its allocations are held to the image limits.
#include "image/tiff_codec.h"

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "image/png_writer.h"
#include "image/sample_rows.h"

namespace {

// A file in memory: data to read, or out to write (and read back, as libtiff
// does while it writes the directory).
struct MemoryFile {
    // Set when reading: the caller's bytes, which must outlive any TIFF opened over this file;
    // reads, seeks and sizes use them while out is null.
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    // Set when writing; reads, seeks and sizes then go to the string being built instead of data.
    std::string* out = nullptr;
    uint64_t position = 0;
    std::string error;  // libtiff's first error
};

// Copies from position up to the end of whichever bytes are current, and returns 0 at or past that
// end: with size 100 and position 90, a count of 32 gives 10 bytes and leaves position at 100.
tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t count) {
    auto* file = static_cast<MemoryFile*>(handle);
    const uint8_t* bytes =
        file->out != nullptr ? reinterpret_cast<const uint8_t*>(file->out->data()) : file->data;
    const uint64_t size = file->out != nullptr ? file->out->size() : file->size;
    if (count <= 0 || file->position >= size) {
        return 0;
    }
    const uint64_t got = std::min<uint64_t>(static_cast<uint64_t>(count), size - file->position);
    std::memcpy(buffer, bytes + file->position, got);
    file->position += got;
    return static_cast<tmsize_t>(got);
}

// Refused (-1) when there is no out. A write past the end grows out first, and resize fills any
// gap with NULs: out of 100 bytes, position 120 and count 8 leave 128 bytes with 100 .. 119 zero.
tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t count) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (file->out == nullptr || count < 0) {
        return -1;
    }
    const uint64_t end = file->position + static_cast<uint64_t>(count);
    if (end > file->out->size()) {
        file->out->resize(end);
    }
    std::memcpy(file->out->data() + file->position, buffer, static_cast<size_t>(count));
    file->position = end;
    return count;
}

// The position may land past the end unchecked; reads there return 0 and writes grow out. Any
// whence other than SEEK_CUR or SEEK_END counts from 0.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    const uint64_t size = file->out != nullptr ? file->out->size() : file->size;
    const uint64_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? size : 0;
    file->position = base + offset;
    return file->position;
}

// Nothing to release: the MemoryFile and its bytes belong to the caller.
int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t handle) {
    auto* file = static_cast<MemoryFile*>(handle);
    return file->out != nullptr ? file->out->size() : file->size;
}

// Mapping is never offered, so libtiff reads through ReadProc; the "m" in the "rm" read mode also
// asks it not to map.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// Only the first error is kept. Each whitespace character reads as a space, leading ones and
// repeats are dropped and trailing ones trimmed, so "bad\n\t value" becomes "bad value"; vsnprintf
// cuts a message at 255 characters. Returning 1 marks the message handled, so libtiff does not
// also pass it to its process-wide handler.
int KeepError(TIFF*, void* user_data, const char*, const char* format, va_list arguments) {
    auto* file = static_cast<MemoryFile*>(user_data);
    if (file->error.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, arguments);
        // Some of libtiff's messages run over several lines; a reason is one.
        for (const char c : std::string_view(text)) {
            const bool space = c == '\n' || c == '\r' || c == '\t' || c == ' ';
            if (!space || (!file->error.empty() && file->error.back() != ' ')) {
                file->error += space ? ' ' : c;
            }
        }
        while (!file->error.empty() && file->error.back() == ' ') file->error.pop_back();
    }
    return 1;
}

// Warnings are marked handled and dropped, so none is printed.
int DropWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Lets TiffRef close the TIFF on every return path; in write mode the close also lets libtiff
// flush what remains.
struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffRef = std::unique_ptr<TIFF, TiffClose>;

// The handlers get &file as user data, so errors land in file.error; file must outlive the
// returned TIFF, which is null when libtiff cannot open the data.
TiffRef OpenMemory(MemoryFile& file, const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options, DropWarning, &file);
    // libtiff's own buffers (a strip, a directory) stay within what an image may take.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(MaxImageBytes()));
    TIFF* tiff = TIFFClientOpenExt("memory", mode, &file, ReadProc, WriteProc, SeekProc, CloseProc,
                                   SizeProc, MapProc, UnmapProc, options);
    TIFFOpenOptionsFree(options);
    return TiffRef(tiff);
}

// libtiff's own first message wins over what: with file.error empty, what "a row does not decode"
// gives "damaged TIFF data (a row does not decode)". Always false, so callers can return it
// directly.
bool Damaged(LoadFailure& failure, const MemoryFile& file, const char* what) {
    failure = {LoadFailure::kDamaged,
               std::string("damaged TIFF data (") + (file.error.empty() ? what : file.error) + ")"};
    return false;
}

// For example "a tiled TIFF is not converted"; always false.
bool Unsupported(LoadFailure& failure, const std::string& what) {
    failure = {LoadFailure::kUnsupported, what + " is not converted"};
    return false;
}

// Sample i of a row of bits-wide samples as a float: v / (2^bits - 1), or the
// float itself.
float SampleValue(const uint8_t* row, size_t i, int bits) {
    // libtiff hands 16-bit samples over in the machine's byte order, hence the plain copy. 128 of
    // 8 bits gives about 0.502, 32768 of 16 bits about 0.50001. Any other depth is read as a
    // 32-bit float and left unscaled, so it may exceed 1 or be negative.
    if (bits == 8) {
        return static_cast<float>(row[i]) / 255.0f;
    }
    if (bits == 16) {
        uint16_t value;
        std::memcpy(&value, row + 2 * i, 2);
        return static_cast<float>(value) / 65535.0f;
    }
    float value;
    std::memcpy(&value, row + 4 * i, 4);
    return value;
}

// Whether the strips lie inside the file and hold enough data for image_bytes
// of samples: all of them when stored, 1 / 4096 of them when compressed (about
// the most LZW, deflate or PackBits expand), so a few bytes claiming a large
// image are refused before its pixels are made.
bool StripsCanHold(TIFF* tiff, uint64_t file_size, uint64_t image_bytes) {
    // No strips, or no offsets or byte counts, is refused. Each strip must end inside the file: in
    // a 1000-byte file a strip at 900 of 200 bytes is refused. The offset is checked first, so
    // file_size - offsets[i] cannot wrap.
    const uint32_t strips = TIFFNumberOfStrips(tiff);
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    if (strips == 0 || !TIFFGetField(tiff, TIFFTAG_STRIPOFFSETS, &offsets) ||
        !TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &counts) || offsets == nullptr ||
        counts == nullptr) {
        return false;
    }
    uint64_t total = 0;
    for (uint32_t i = 0; i < strips; ++i) {
        if (offsets[i] > file_size || counts[i] > file_size - offsets[i]) {
            return false;
        }
        total += counts[i];
    }
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    // With 10 compressed bytes, 10 * 4096 = 40960 is too little for a 100000-byte image, so that
    // file is refused.
    const uint64_t expansion = compression == COMPRESSION_NONE ? 1 : 4096;
    return total * expansion >= image_bytes;
}

}  // namespace

bool IsTiffData(const uint8_t* data, size_t size) {
    // Classic TIFF (42) and BigTIFF (43), little- or big-endian; libtiff reads both.
    return size >= 4 && (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0 ||
                         std::memcmp(data, "II+\0", 4) == 0 || std::memcmp(data, "MM\0+", 4) == 0);
}

namespace {

// What a TIFF's first directory says of its samples, checked to be of a kind
// the decoders read.
struct TiffLayout {
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, channels = 0;
    int colours = 3;  // 1 for grey
    bool floats = false;
};

// The samples of the first directory, refused (false, failure set) where they
// are of a kind not read; pixel_bytes(layout): the bytes a pixel of the
// pixmap made takes, held to the image limits before any is made.
template <typename PixelBytes>
bool ReadLayout(TIFF* tiff, const MemoryFile& file, PixelBytes pixel_bytes, TiffLayout& layout,
                LoadFailure& failure) {
    uint16_t sample_format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
    uint16_t photometric = 0;
    // Width, height and colour kind have no default, so a directory lacking one is damaged; the
    // other tags below come with their TIFF defaults.
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width) ||
        !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height) ||
        !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) {
        return Damaged(failure, file, "no image size or colour kind");
    }
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.channels);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sample_format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    if (layout.width == 0 || layout.height == 0) {
        return Damaged(failure, file, "the image is empty");
    }
    // ReadRows reads only contiguous strip scanlines, so tiles and separate planes are refused
    // here.
    if (TIFFIsTiled(tiff)) {
        return Unsupported(failure, "a tiled TIFF");
    }
    if (planar != PLANARCONFIG_CONTIG) {
        return Unsupported(failure, "a TIFF of separate colour planes");
    }
    // Only min-is-black grey and RGB are read; min-is-white, palette and every other kind are
    // refused, named by number.
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK;
    if (!grey && photometric != PHOTOMETRIC_RGB) {
        return Unsupported(failure, "a TIFF of colour kind " + std::to_string(photometric) +
                                        " (only grey and RGB are)");
    }
    layout.colours = grey ? 1 : 3;
    layout.floats = sample_format == SAMPLEFORMAT_IEEEFP && layout.bits == 32;
    const bool integers =
        sample_format == SAMPLEFORMAT_UINT && (layout.bits == 8 || layout.bits == 16);
    // Samples per pixel must equal the colours or one more, the extra taken as alpha: grey with 2
    // is grey and alpha, RGB with 5 is refused. 16-bit floats, 32-bit integers and signed samples
    // are refused too.
    if ((!layout.floats && !integers) || layout.channels < layout.colours ||
        layout.channels > layout.colours + 1) {
        return Unsupported(failure, "a TIFF of " + std::to_string(layout.channels) +
                                        " samples of " + std::to_string(layout.bits) + " bits");
    }
    // A pixel_bytes of 0 means this decoder does not take the depth, as the 8-bit decoder does
    // with 16-bit or float samples.
    const int bytes = pixel_bytes(layout);
    if (bytes == 0) {
        failure = {LoadFailure::kUnsupported, "a TIFF of " + std::to_string(layout.bits) +
                                                  "-bit samples is read at full depth"};
        return false;
    }
    // Checked before the strips and before any pixmap is made, with the bytes per pixel of the
    // pixmap, not of the file.
    if (!WithinImageLimits(layout.width, layout.height, bytes, failure)) {
        return false;
    }
    // One row of stored samples: width 100 of RGBA at 16 bits gives 100 * 4 * 16 / 8 = 800 bytes,
    // and the image 800 times its height.
    const uint64_t sample_bytes =
        static_cast<uint64_t>(layout.width) * layout.channels * layout.bits / 8;
    if (!StripsCanHold(tiff, file.size, sample_bytes * layout.height)) {
        return Damaged(failure, file, "its strips are too short for the image");
    }
    // ReadRows sizes its row buffer by TIFFScanlineSize, so that buffer must hold every sample the
    // take functions read.
    if (TIFFScanlineSize(tiff) < static_cast<tmsize_t>(sample_bytes)) {
        return Damaged(failure, file, "rows shorter than the image");
    }
    return true;
}

// Each row of the image decoded into row, then handed to take(y, row); false
// (failure set) at the first that does not decode.
template <typename Take>
bool ReadRows(TIFF* tiff, const MemoryFile& file, const TiffLayout& layout, LoadFailure& failure,
              Take take) {
    // One buffer serves every row. Rows are asked for in order from 0, the order in which
    // libtiff's scanline reading decodes compressed strips.
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tiff)));
    for (uint32_t y = 0; y < layout.height; ++y) {
        if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) {
            return Damaged(failure, file, "a row does not decode");
        }
        take(static_cast<int>(y), row.data());
    }
    return true;
}

// The 8-bit pixmap of a layout: grey stays grey, grey with alpha becomes RGBA.
int EightBitFormat(const TiffLayout& layout) {
    // More channels than colours means alpha: grey or RGB with alpha becomes RGBA8888, plain grey
    // GREY8, plain RGB RGB888.
    if (layout.channels > layout.colours) {
        return PIXEL_RGBA8888;
    }
    return layout.colours == 1 ? PIXEL_GREY8 : PIXEL_RGB888;
}

}  // namespace

// Reads only the first directory's tags: true for any depth but 8, and for 8-bit samples that are
// not unsigned integers; false when libtiff opens nothing.
bool TiffHoldsDeepSamples(const uint8_t* data, size_t size) {
    MemoryFile file;
    file.data = data;
    file.size = size;
    const TiffRef tiff = OpenMemory(file, "rm");
    uint16_t bits = 8, sample_format = SAMPLEFORMAT_UINT;
    if (tiff == nullptr) {
        return false;  // the 8-bit decoder says what is wrong
    }
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLEFORMAT, &sample_format);
    return bits != 8 || sample_format != SAMPLEFORMAT_UINT;
}

// The first image directory of the TIFF of size bytes at data, read into
// file, and its layout as pixel_bytes takes it; null with failure set when the
// data holds none or a layout no decoder here reads.
template <typename PixelBytes>
TiffRef OpenFirstImage(const uint8_t* data, size_t size, PixelBytes pixel_bytes, MemoryFile& file,
                       TiffLayout& layout, LoadFailure& failure) {
    // Cleared first, so a success leaves no reason from an earlier call.
    failure = {};
    file.data = data;
    file.size = size;
    TiffRef tiff = OpenMemory(file, "rm");
    if (tiff == nullptr) {
        Damaged(failure, file, "no image directory");
        return nullptr;
    }
    if (!ReadLayout(tiff.get(), file, pixel_bytes, layout, failure)) {
        return nullptr;
    }
    return tiff;
}

bool DecodeTiff(const uint8_t* data, size_t size, TDeepImage& image, LoadFailure& failure) {
    MemoryFile file;
    TiffLayout layout;
    // Every accepted layout becomes RGBA floats here, so pixel_bytes never returns 0.
    const auto float_bytes = [](const TiffLayout&) { return BytesPerPixel(PIXEL_RGBA_FLOAT); };
    const TiffRef tiff = OpenFirstImage(data, size, float_bytes, file, layout, failure);
    if (tiff == nullptr) {
        return false;
    }
    const PixmapRef pixels =
        TPixmap::Create(static_cast<int>(layout.width), static_cast<int>(layout.height),
                        PIXEL_RGBA_FLOAT, kRowAlignment);
    const bool grey = layout.colours == 1;
    // Grey repeats its one sample in red, green and blue; alpha is the sample after the colours,
    // or 1 without one. Grey with alpha at 16 bits, (65535, 0), becomes (1, 1, 1, 0).
    const bool read = ReadRows(tiff.get(), file, layout, failure, [&](int y, const uint8_t* row) {
        float* out = FloatPixel(*pixels, 0, y);
        for (uint32_t x = 0; x < layout.width; ++x) {
            const size_t at = static_cast<size_t>(x) * layout.channels;
            for (int c = 0; c < 3; ++c) {
                out[4 * x + c] = SampleValue(row, at + (grey ? 0 : c), layout.bits);
            }
            out[4 * x + 3] = layout.channels > layout.colours
                                 ? SampleValue(row, at + layout.colours, layout.bits)
                                 : 1.0f;
        }
    });
    if (!read) {
        return false;
    }
    image.pixels = pixels;
    // bits keeps the file's depth (8, 16 or 32), not that of the float pixmap.
    image.bits = layout.bits;
    image.alpha = layout.channels > layout.colours;
    image.linear = layout.floats;
    return true;
}

bool DecodeTiffEightBit(const uint8_t* data, size_t size, TDeepImage& image, LoadFailure& failure) {
    MemoryFile file;
    TiffLayout layout;
    // Anything but 8-bit unsigned samples gives 0, which ReadLayout turns into the "read at full
    // depth" refusal.
    const auto eight_bit_bytes = [](const TiffLayout& read) {
        return read.bits == 8 && !read.floats ? BytesPerPixel(EightBitFormat(read)) : 0;
    };
    const TiffRef tiff = OpenFirstImage(data, size, eight_bit_bytes, file, layout, failure);
    if (tiff == nullptr) {
        return false;
    }
    const int format = EightBitFormat(layout);
    const PixmapRef pixels = TPixmap::Create(
        static_cast<int>(layout.width), static_cast<int>(layout.height), format, kRowAlignment);
    // Grey, RGB and RGBA rows already have the pixmap's layout and are copied whole; only grey
    // with alpha is widened, so (10, 200) becomes (10, 10, 10, 200).
    const bool grey_alpha = layout.colours == 1 && format == PIXEL_RGBA8888;
    const size_t row_bytes = static_cast<size_t>(layout.width) * layout.channels;
    const bool read = ReadRows(tiff.get(), file, layout, failure, [&](int y, const uint8_t* row) {
        uint8_t* out = PixelPtr(*pixels, 0, y);
        if (!grey_alpha) {
            std::memcpy(out, row, row_bytes);
            return;
        }
        for (uint32_t x = 0; x < layout.width; ++x) {
            out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = row[2 * x];
            out[4 * x + 3] = row[2 * x + 1];
        }
    });
    if (!read) {
        return false;
    }
    image.pixels = pixels;
    image.bits = 8;
    image.alpha = layout.channels > layout.colours;
    image.linear = false;
    return true;
}

// 8-bit pixmaps are always written at 8 bits whatever request.bits says; float pixmaps at 8, 16 or
// 32. The whole file is built in out, always as RGB, and written to stream in one call.
bool EncodeTiffImage(const TPixmap& pixels, const TEncodeRequest& request, TStream& stream,
                     SaveFailure& failure) {
    failure = {};
    const bool from_floats = pixels.format == PIXEL_RGBA_FLOAT;
    const int bits = from_floats ? request.bits : 8;
    if (pixels.width <= 0 || pixels.height <= 0 || (bits != 8 && bits != 16 && bits != 32)) {
        failure = {SaveFailure::kRefused, 0};
        return false;
    }
    const int channels = request.alpha ? 4 : 3;
    std::string out;
    MemoryFile file;
    file.out = &out;
    {
        // tiff is declared after file and out and closes at the end of this block, so libtiff is
        // done with out before out is written to stream.
        const TiffRef tiff = OpenMemory(file, "w");
        if (tiff == nullptr) {
            failure = {SaveFailure::kRefused, 0};
            return false;
        }
        TIFF* t = tiff.get();
        const size_t row_bytes = static_cast<size_t>(pixels.width) * channels * (bits / 8);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(pixels.width));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(pixels.height));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bits));
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(channels));
        TIFFSetField(t, TIFFTAG_SAMPLEFORMAT,
                     static_cast<uint16_t>(bits == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT));
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(PHOTOMETRIC_RGB));
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, static_cast<uint16_t>(PLANARCONFIG_CONTIG));
        if (request.alpha) {
            const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(1), extra);
        }
        // Deflate level clamped to 1 .. 9 (12 gives 9); the float predictor for 32-bit samples,
        // horizontal differences otherwise. A compression of 0 or less stores samples as they are.
        if (request.compression > 0) {
            TIFFSetField(t, TIFFTAG_COMPRESSION, static_cast<uint16_t>(COMPRESSION_ADOBE_DEFLATE));
            TIFFSetField(t, TIFFTAG_ZIPQUALITY, std::clamp(request.compression, 1, 9));
            TIFFSetField(
                t, TIFFTAG_PREDICTOR,
                static_cast<uint16_t>(bits == 32 ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL));
        }
        // Strips of about 256 KiB.
        const uint32_t rows_per_strip = static_cast<uint32_t>(
            std::max<size_t>(1, (256 << 10) / std::max<size_t>(row_bytes, 1)));
        // Width 1000 of RGBA at 16 bits gives rows of 8000 bytes and 262144 / 8000 = 32 rows a
        // strip; a row over 256 KiB gives one.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows_per_strip);
        if (!request.xmp.empty()) {
            TIFFSetField(t, TIFFTAG_XMLPACKET, static_cast<uint32_t>(request.xmp.size()),
                         request.xmp.data());
        }
        std::vector<uint8_t> row(row_bytes);
        for (int y = 0; y < pixels.height; ++y) {
            // When feed is set, row y is taken from pixels only after feed->AwaitRows(y + 1)
            // returns.
            if (request.feed != nullptr) {
                request.feed->AwaitRows(y + 1);
            }
            if (bits == 8) {
                EightBitRow(pixels, y, channels, row.data());
            } else {
                const float* in = FloatPixel(pixels, 0, y);
                for (int x = 0; x < pixels.width; ++x) {
                    for (int c = 0; c < channels; ++c) {
                        const float f = in[4 * x + c];
                        const size_t i = static_cast<size_t>(x) * channels + c;
                        // 32-bit floats are stored as they are, unclamped.
                        if (bits == 32) {
                            std::memcpy(row.data() + 4 * i, &f, 4);
                        } else {
                            // Clamped to 0 .. 1 and rounded: 0.5 gives 32768, 1.5 gives 65535, and
                            // NaN fails both comparisons and gives 0.
                            const float held = f > 1.0f ? 1.0f : (f >= 0.0f ? f : 0.0f);
                            const auto value = static_cast<uint16_t>(held * 65535.0f + 0.5f);
                            std::memcpy(row.data() + 2 * i, &value, 2);
                        }
                    }
                }
            }
            // Each scanline goes once, in order; a failure inside libtiff refuses the save.
            if (TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) < 0) {
                failure = {SaveFailure::kRefused, 0};
                return false;
            }
        }
        // Writes the tags and directory; libtiff may read back from out through ReadProc while
        // doing so.
        if (!TIFFWriteDirectory(t)) {
            failure = {SaveFailure::kRefused, 0};
            return false;
        }
    }
    if (stream.Write(out.data(), out.size()) != out.size()) {
        failure = {SaveFailure::kWriteFailed, errno};
        return false;
    }
    return true;
}
