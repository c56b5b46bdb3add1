// The PNG encoder on many threads: the rows are filtered as the one-stream
// encoder filters them (image/png_filter_choice.h) and cut into strips of
// about kPngStripBytes, each deflated on its own with zlib, primed with the
// 32 KiB of filtered bytes before it, and ended with a sync flush (the last
// with the stream's end), so the strips joined are one deflate stream that
// any inflater reads. The strips do not depend on how many threads make
// them: the bytes are the same for one thread and for many.
#pragma once

#include <cstddef>
#include <string_view>

#include "image/pixmap.h"
#include "image/png_writer.h"
#include "image/save_failure.h"
#include "image/stream.h"

// Filtered bytes per strip: enough that a sync flush and a primed window cost
// little of the ratio, few enough that a 2048-column panorama makes dozens.
constexpr size_t kPngStripBytes = 256 * 1024;

// Encodes as EncodePng does, deflating on encoding.threads threads (at least
// 1), with the feed asked on the caller's thread alone, strip by strip.
bool EncodePngInStrips(const TPixmap& pixmap, const PngEncoding& encoding, TStream& stream,
                       SaveFailure& failure, std::string_view xmp);
