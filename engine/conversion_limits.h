// The sizes a conversion may make: the widest panorama and the largest face.
// The engine refuses beyond them; the converter's command line states them.
#pragma once

// The widest panorama: that of the largest cross the loader accepts (8192-pixel
// faces, 32768 x 24576); 32768 x 16384 RGB is 1.5 GiB of pixels. Whether this
// machine (or its container) has the memory for a size is checked before the
// result is made, against the loader's limit on an image (image/loader.h).
constexpr int kMaxConvertWidth = 32768;
// The largest face a panorama is turned into: that of the largest panorama
// above, and of the largest cross the loader accepts; checked the same way.
constexpr int kMaxConvertFaceSize = 8192;

// The width of a panorama or view made unless one is named.
constexpr int kDefaultJobWidth = 2048;

// The most threads a job takes.
constexpr int kMaxJobThreads = 1024;
