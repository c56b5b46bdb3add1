// Where a conversion's result goes and in what kind of file: a file (replaced
// only by a whole new one, as image/output_file.h says) or a stream the front
// end opens when the save begins (its standard output, say), as an 8-bit PNG
// in any format the codec registry writes (PNG, JPEG, WebP, TIFF at 8-bit RGB;
// beyond that 16-bit PNG or TIFF, RGBA, float TIFF, Radiance HDR or OpenEXR),
// with an XMP packet where the format has a place for it.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "image/pixmap.h"
#include "image/png_writer.h"
#include "image/save_failure.h"

enum class OutputKind { kPng, kHdr, kExr, kJpeg, kWebp, kTiff };

// Which panoramas carry GPano XMP (image/gpano_xmp.h).
enum class PanoramaMetadata {
    kAuto,   // JPEG, WebP and TIFF; not PNG, whose bytes stay those it always had
    kGPano,  // every format with a place for it, PNG too
    kNone,
};

struct OutputFormat {
    OutputKind kind = OutputKind::kPng;
    int depth = 8;  // bits per channel of a PNG or TIFF: 8 or 16 (TIFF 32: float)
    bool keep_alpha = false;
    int compression = 0;  // PNG deflate level 0..9 (TIFF's deflate: 0 stores)
    int quality = 90;     // JPEG and WebP, 1..100 (WebP 100: lossless)
    PanoramaMetadata metadata = PanoramaMetadata::kAuto;

    // Whether this asks for more than 8-bit RGB in a format the 8-bit passes
    // write (PNG, JPEG, WebP, TIFF).
    bool IsDeep() const;
    // Whether the values written are linear light (Radiance, OpenEXR, float
    // TIFF), as the kind's codec in the registry (image/codec_registry.h) says.
    bool IsLinear() const;
    // Whether a panorama written so carries GPano XMP.
    bool CarriesPanoramaMetadata() const;
    // The format for a source of linear light: a TIFF at 8 bits becomes float.
    OutputFormat ForSource(bool source_linear) const;
};

// The registry's name of a kind ("png", "jpeg"), and the kind of a name.
std::string_view CodecNameOf(OutputKind kind);
bool KindOfCodecName(std::string_view name, OutputKind& kind);

struct OutputTarget {
    std::string file;  // the file written when open_stream is not set
    std::string name;  // what messages call it
    // When set, called once the save begins: a stream of the caller's own (closed
    // after the save without closing what it duplicates), or null with errno set.
    std::function<std::FILE*()> open_stream;
};

// pixmap: 8-bit RGB (format 4). feed as for SavePixmapAsPng. False with failure
// saying why; an existing file is then as it was.
bool SavePng(const TPixmap& pixmap, const OutputTarget& target, int compression,
             SaveFailure& failure, PngRowFeed* feed = nullptr);

// pixmap: 8-bit RGB, written in format's kind (not deep) with xmp when not empty.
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
