// The sizes a conversion may make: the widest panorama and the largest face.
// The engine refuses beyond them; the converter's command line states them.
#pragma once

// The widest panorama: 16384 x 8192 RGB is 384 MiB of pixels, which together
// with the largest source the loader accepts (1 GiB) still fits a desktop
// machine's memory.
constexpr int kMaxConvertWidth = 16384;
// The largest face a panorama is turned into: that of the largest panorama
// above, and of the largest cross the loader accepts (16384 x 12288).
constexpr int kMaxConvertFaceSize = 4096;
