// Where a conversion's result goes and in what kind of file: a file (replaced
// only by a whole new one, as image/output_file.h says) or a stream the front
// end opens when the save begins (its standard output, say), in any format
// the codec registry writes, as its row (image/codec.h) says the format holds
// it: 8-bit RGB from the 8-bit passes, beyond that 16 bits, alpha or floats
// from the deep pass, with an XMP packet where the format has a place for it.
// What a format cannot hold is refused here, in one sentence worded from the rows.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "image/codec.h"
#include "image/output_file.h"
#include "image/pixmap.h"
#include "image/png_codec.h"
#include "image/png_writer.h"
#include "image/save_failure.h"

// Which panoramas carry GPano XMP (image/gpano_xmp.h).
enum class PanoramaMetadata {
    kAuto,   // the formats whose row says so (JPEG, WebP, TIFF); not PNG, whose bytes stay
    kGPano,  // every format with a place for it, PNG too
    kNone,
};

struct OutputFormat {
    const TImageCodec* codec = &kPngCodec;  // of the codec table (image/codec_table.h)
    int depth = 8;  // bits per channel: 8, or 16 where the format holds them (32: floats)
    bool keep_alpha = false;
    int compression = 0;  // PNG deflate level 0..9 (TIFF's deflate: 0 stores)
    int quality = 90;     // JPEG and WebP, 1..100 (WebP 100: lossless)
    PanoramaMetadata metadata = PanoramaMetadata::kAuto;
    // Threads the encoder may use where it can (PNG's deflate in strips, the
    // same bytes for any number); 0: the one-thread encoder's bytes.
    int threads = 0;

    // Whether this asks for more than 8-bit RGB in a format that holds it
    // (which the 8-bit passes write): another depth, alpha, or a format of floats.
    bool IsDeep() const;
    // Whether the values written are linear light: the format's are (Radiance,
    // OpenEXR), or floats are asked of a format that holds both (TIFF 32).
    bool IsLinear() const;
    // Whether a panorama written so carries GPano XMP.
    bool CarriesPanoramaMetadata() const;
    // The format for a source of linear light: one that holds 8 bits and
    // floats (TIFF) is written in floats when asked for 8 bits.
    OutputFormat ForSource(bool source_linear) const;
};

// How a front end names the options a format may not hold ("--depth 16",
// "--alpha keep"; the library's "u16 samples", "keeping alpha").
struct FormatOptionWords {
    std::string_view sixteen_bits;
    std::string_view alpha;
};

// What format's file cannot hold of what it is asked (16 bits, alpha), in one
// line naming the formats that can and those that cannot, worded from the
// rows; "" when it holds all of it.
std::string FormatMistake(const OutputFormat& format, const FormatOptionWords& words);

struct OutputTarget {
    std::string file;  // the file written when open_stream is not set
    std::string name;  // what messages call it
    // When set, called once the save begins: a stream of the caller's own (closed
    // after the save without closing what it duplicates), or null with errno set.
    std::function<std::FILE*()> open_stream;
    // When set, the file joins this set of files replaced as one (a cube map's
    // six faces): written and finished into its temporary, and put in place
    // only when the set commits.
    TOutputFileSet* set = nullptr;
};

// pixmap: 8-bit (RGB from the passes; grey stays grey in a PNG), written in
// format's kind (not deep) with xmp when not empty; feed as for
// SavePixmapAsPng. False with failure saying why; an existing file is then as
// it was.
bool SaveEightBit(const TPixmap& pixmap, const OutputFormat& format, const OutputTarget& target,
                  SaveFailure& failure, PngRowFeed* feed = nullptr, std::string_view xmp = {});

// pixels: PIXEL_RGBA_FLOAT in the output's encoding, written as format says.
// feed, when given, is asked for each row before it is encoded, where the
// format's encoder goes row by row (SavesRowByRow).
bool SaveDeep(const TPixmap& pixels, const OutputFormat& format, const OutputTarget& target,
              SaveFailure& failure, PngRowFeed* feed = nullptr, std::string_view xmp = {});

// Whether format's encoder takes its rows one by one (asking a feed for each),
// rather than the whole image at once.
bool SavesRowByRow(const OutputFormat& format);
