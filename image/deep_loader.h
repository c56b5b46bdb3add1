// The converter's deep source chain, through the codec registry
// (image/codec_registry.h): the codec whose sniff claims the data decodes it
// (PNG by the deep PNG decoder, Radiance HDR, OpenEXR and TIFF by their own,
// JPEG and WebP by their 8-bit decoders widened to floats); data no codec
// claims goes through the whole ordinary chain. Also the 8-bit decode of the
// formats read beside the ordinary chain. The window program never uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/decode_watcher.h"
#include "image/deep_image.h"
#include "image/loader.h"
#include "image/stream.h"

// True when data starts like a file only the deep chain reads (Radiance, OpenEXR):
// a codec of the registry claims it that has no 8-bit decoder.
bool IsDeepOnlyData(const uint8_t* data, size_t size);

// Whether the whole file in data holds what only the deep chain keeps: it is
// deep-only, or its codec's 8-bit decoder would not keep all its samples (a
// 16-bit or float TIFF).
bool IsDeepData(const uint8_t* data, size_t size);

// Whether deciding IsDeepData takes the whole file, not only its first
// kCodecSniffBytes bytes (head): its codec asks its samples (TIFF).
bool DepthNeedsWholeFile(const uint8_t* head, size_t size);

// The 8-bit decode of a stream from its current position: a format read
// beside the chain (WebP, TIFF) by its codec's 8-bit decoder, the file read
// whole; any other by the chain (watcher as for LoadPixmapFromStream).
PixmapRef LoadNarrowImageFromStream(TStream& stream, LoadFailure* failure = nullptr,
                                    TDecodeWatcher* watcher = nullptr);

// Decodes bytes (the whole file) into image. False with failure set; a file
// that no decoder recognises is "not a " and the titles of the formats read, as
// ListCodecTitles(CodecUse::kRead) gives them, " image".
bool LoadDeepImage(const std::string& bytes, TDeepImage& image, LoadFailure& failure);

// Reads the file named url whole and decodes it. A file that cannot be opened
// or is not a regular file is refused in the words of the ordinary chain; one
// larger than twice MaxImageBytes() is refused as too large before it is read.
bool LoadDeepImageFromUrl(const std::string& url, TDeepImage& image, LoadFailure& failure);

// The same from a stream already opened on a file (by OpenSourceFile), read
// from its current position to its end.
bool LoadDeepImageFromStream(TStream& stream, TDeepImage& image, LoadFailure& failure);
