// Fixtures for end-to-end tests: cube crosses whose every pixel differs from its
// neighbours (so a misplaced sample shows), files written with the real
// libraries, the panorama the sampler says the program must produce, and
// scratch folders holding a copy of the program.
#pragma once

#include <string>

#include "image/pixmap.h"
#include "tests/support/scratch_files.h"

// A 4s x 3s cross in the given format (1, 4 or 6) with distinct pixel values.
PixmapRef MakeTestCross(int face_size, int format = PIXEL_RGB888);

// The panorama the sampler defines for source: every pixel, scalar geometry.
PixmapRef ExpectedPanorama(const TPixmap& source);

// Writes pixmap as PNG at the given deflate level (real libpng).
void WritePng(const TPixmap& pixmap, const std::string& path, int level = 1);
// Writes a format-1 or format-4 pixmap as baseline JPEG (real libjpeg).
void WriteJpeg(const TPixmap& pixmap, const std::string& path, int quality = 95);

// Copies the program under test (its path is baked in at build time) into folder
// and returns the copy's path.
std::string InstallProgramCopy(const ScratchDir& folder, const char* program_path);

// Index of the first pixel where two format-4 pixmaps differ, -1 when equal.
long long FirstDifference(const TPixmap& a, const TPixmap& b);
