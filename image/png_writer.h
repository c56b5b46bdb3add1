// The one PNG encoder, on libpng: 8-bit grey, RGB or RGBA, and 16-bit RGB or
// RGBA, from an 8-bit pixmap or from floats (PIXEL_RGBA_FLOAT), onto a stream
// or through TOutputFile: a regular file is replaced only by the whole new
// file, a device or FIFO is written to directly (image/output_file.h says how
// and when). SavePixmapAsPng is its 8-bit entry (the window program's),
// EncodeDeepPng (image/deep_png.h) its entry for floats.
#pragma once

#include <string>
#include <string_view>

#include "image/pixmap.h"
#include "image/save_failure.h"
#include "image/stream.h"

// Rows handed to the encoder while they are still being made: AwaitRows(n)
// returns once rows 0 .. n - 1 of the pixmap hold their final pixels (it may do
// some of the making itself meanwhile). The encoder asks before each row for
// that row and the ones above it, so the bytes are those of a finished pixmap.
class PngRowFeed {
  public:
    virtual void AwaitRows(int rows) = 0;

  protected:
    ~PngRowFeed() = default;
};

// The channels of the file.
enum class PngChannels {
    // The pixmap's own: grey for PIXEL_GREY8, RGB for PIXEL_RGB888 and
    // PIXEL_BGR888, RGBA for anything else (alpha-only, float and unknown
    // formats as their ReadPixel colours).
    kAsPixmap,
    kRgb,   // red, green and blue; any alpha is dropped
    kRgba,  // red, green, blue and alpha
};

// What the encoder writes.
struct PngEncoding {
    int bits = 8;  // per channel in the file: 8 or 16
    PngChannels channels = PngChannels::kAsPixmap;
    int compression = 0;         // the deflate level, clamped to 0..9
    PngRowFeed* feed = nullptr;  // when given, says when each row is ready
    // 0: one deflate stream, as libpng writes it (the window program's
    // bytes). n >= 1: at levels 1 to 9, the rows deflated in strips on n
    // threads (image/png_strips.h), the same bytes for every n; level 0
    // stores the rows in one stream all the same.
    int threads = 0;
};

// Encodes pixmap onto stream, from its current position. Samples: an 8-bit
// pixmap's as they are (at 16 bits, v becomes v x 257); a float's value f, held
// to [0, 1], becomes round(f x (2^bits - 1)). Every row is filtered as libpng's
// own adaptive choice would filter it (image/png_filter_choice.h), so the bytes
// are those of libpng's adaptive write (with encoding.threads 0 or level 0). False when libpng
// refused the image (kRefused: a width or height of 0, bits not 8 or 16, say) or the stream did not
// take every byte (kWriteFailed); the caller flushes and closes the stream. xmp, when not empty,
// goes in an iTXt chunk (keyword XML:com.adobe.xmp) before the image data.
bool EncodePng(const TPixmap& pixmap, const PngEncoding& encoding, TStream& stream,
               SaveFailure& failure, std::string_view xmp = {});

// The same into the file named url through TOutputFile. False with failure
// set: the target cannot be opened or replaced (kCannotOpen), libpng refused
// the image (kRefused), or the file system did not take every byte, a full
// disk say (kWriteFailed). After a failure the old file is as it was and no
// temporary is left behind. One save runs at a time.
bool EncodePngToFile(const TPixmap& pixmap, const PngEncoding& encoding, const std::string& url,
                     SaveFailure& failure);

// The 8-bit entry: the pixmap's own channels at 8 bits, compression clamped to
// 0..9. Returns 1 on success, 0 on failure, with failure (when given) saying
// why, as for EncodePngToFile.
int SavePixmapAsPng(const TPixmap& pixmap, const std::string& url, int compression,
                    SaveFailure* failure = nullptr, PngRowFeed* feed = nullptr);

// The same onto a stream the caller opened (standard output, say), as
// EncodePng. Returns 1 when the whole file was handed to the stream, 0 otherwise.
int SavePixmapAsPngToStream(const TPixmap& pixmap, TStream& stream, int compression,
                            SaveFailure* failure = nullptr, PngRowFeed* feed = nullptr);
