// Standard input as the converter's INPUT: a pipe cannot seek, so the input is
// read in full, once, and the engine decodes it from memory. (Standard output
// as OUTPUT is a duplicate of it the engine writes to: standard_output_copy.h.)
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
