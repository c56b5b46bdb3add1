// Standard input as the converter's INPUT and standard output as its OUTPUT.
// A pipe cannot seek, so the input is read in full and decoded from memory; the
// panorama is encoded straight onto standard output.
#pragma once

#include <cstddef>
#include <string>

#include "image/loader.h"
#include "image/pixmap.h"
#include "image/png_writer.h"
#include "image/save_failure.h"

// The most standard input may hold: twice the largest decoded image the loader
// accepts, which covers a stored (level-0) PNG of that image with room to spare,
// and keeps an endless stream from taking all memory.
inline size_t MaxStandardInputBytes() { return static_cast<size_t>(2 * MaxImageBytes()); }

// Reads standard input to its end into bytes. False with failure set when it
// cannot be read or is too long (or memory runs out).
bool ReadStandardInput(std::string& bytes, LoadFailure& failure);

// Reads standard input to its end and decodes it through the decoder chain.
// Null with failure filled in when it cannot be read, is too long or is not an
// image the chain accepts.
PixmapRef LoadPixmapFromStandardInput(LoadFailure& failure);

// Writes pixmap as PNG onto standard output and flushes it. False when it could
// not be written, with failure saying why. feed as for SavePixmapAsPng.
bool SavePixmapAsPngToStandardOutput(const TPixmap& pixmap, int compression, SaveFailure& failure,
                                     PngRowFeed* feed = nullptr);
