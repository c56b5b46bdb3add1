// Finds the XMP packet of an image file where its format keeps it: a JPEG's
// APP1 segment, a PNG's iTXt chunk, a WebP's "XMP " chunk, a TIFF's tag 700.
// It walks the file's segments, chunks or first directory by their lengths,
// seeking past image data, so even a large file costs a few small reads.
#pragma once

#include <string>

#include "image/stream.h"

// The most bytes of XMP taken; a longer packet is not read.
inline constexpr size_t kMaxXmpBytes = 1 << 20;

// The packet of the file in stream (read from its start; the stream is left at
// its start again); empty when the file has none, or none this finds (a
// compressed PNG text, say).
std::string ReadXmpPacket(TStream& stream);
