// Where a conversion's result goes and in what kind of file: a file (replaced
// only by a whole new one, as image/output_file.h says) or a stream the front
// end opens when the save begins (its standard output, say), as an 8-bit PNG
// or, beyond 8-bit RGB, as a 16-bit PNG, RGBA, Radiance HDR or OpenEXR.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "image/pixmap.h"
#include "image/png_writer.h"
#include "image/save_failure.h"

enum class OutputKind { kPng, kHdr, kExr };

struct OutputFormat {
    OutputKind kind = OutputKind::kPng;
    int depth = 8;  // bits per channel of a PNG: 8 or 16
    bool keep_alpha = false;
    int compression = 0;  // PNG deflate level 0..9

    // Whether this asks for more than the 8-bit RGB PNG the cross pass writes.
    bool IsDeep() const { return kind != OutputKind::kPng || depth != 8 || keep_alpha; }
    // Whether the values written are linear light (Radiance, OpenEXR), as the
    // kind's codec in the registry (image/codec_registry.h) says.
    bool IsLinear() const;
};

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

// pixels: PIXEL_RGBA_FLOAT in the output's encoding, written as format says.
// feed, when given, is asked for each row before it is encoded, where the
// format's encoder goes row by row (SavesRowByRow).
bool SaveDeep(const TPixmap& pixels, const OutputFormat& format, const OutputTarget& target,
              SaveFailure& failure, PngRowFeed* feed = nullptr);

// Whether format's encoder takes its rows one by one (asking a feed for each),
// rather than the whole image at once.
bool SavesRowByRow(const OutputFormat& format);
