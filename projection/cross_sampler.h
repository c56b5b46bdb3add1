// The per-pixel geometry of the conversion: from a panorama pixel (x, y) to the
// cube-cross pixel whose colour it takes, and the panorama column it is written to.
// Pure functions of their inputs. Intermediate values are held in long double
// (the x87 64-bit-significand format on x86-64) and rounded to double or float
// exactly where the conversion stores them, so results are reproducible bit for bit.
#pragma once

#include <cstdint>

// Panorama size: longitude across, polar angle (from straight up) down.
constexpr int kPanoramaWidth = 2048;
constexpr int kPanoramaHeight = kPanoramaWidth / 2;

// Re-maps value from [fromLow, fromHigh] to [toLow, toHigh]. With clamp non-zero the
// result is held to the target interval, upper end tested first, lower end last
// (so a NaN, or any value of a reversed target interval, gives toLow).
long double MapRange(float value, float fromLow, float fromHigh, float toLow, float toHigh,
                     int clamp);

// Folds value into [low, low + span] by a single step (not a modulo).
long double WrapRange(float value, float low, float span);

// Rounds toward zero into a 32-bit signed integer (2.9 -> 2, -2.9 -> -2).
int32_t TruncateToInt(double value);

struct CrossSampleResult {
    int face;  // 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z
    int sx;    // source column in the cross
    int sy;    // source row in the cross
};

// The cross pixel sampled for panorama pixel (x, y) with face size s.
// 0 <= x < kPanoramaWidth, 0 <= y < kPanoramaHeight. width generalises the panorama
// width (height width / 2); the program always uses kPanoramaWidth.
CrossSampleResult CrossSample(int x, int y, int s, int width = kPanoramaWidth);

// The panorama column that receives the sample computed for x: (x + width / 4) mod width.
int PanoramaColumn(int x, int width = kPanoramaWidth);
