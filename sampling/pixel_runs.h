// The general pass's samples a run at a time: up to kRunLength samples of one
// strip, each stage over the whole run (the turn, a cube map's face and texel
// position, the filter's first tap and weights, the taps' reads), so the
// stages with a vector form run several samples per instruction (4 doubles or
// 8 floats with AVX2, 8 or 16 with AVX-512). A stage a path lacks, or an input
// whose position has no vector form yet (a panorama's arctangents, a view's
// point function), is done per sample by the scalar functions the per-pixel
// pass calls.
// The rule: every vector stage does, lane by lane, the very operations of the
// scalar code in the same order and precision (no fused multiply-add), so
// every path writes the bytes the scalar path writes.
// Built for every x86-64 processor; the vector stages live in
// sampling/pixel_runs_avx2.cpp and pixel_runs_avx512.cpp (sampling/pixel_runs-inl.h).
#pragma once

#include <cstdint>

#include "base/cpu_path.h"
#include "sampling/sample_filter.h"

// The samples of a run: a multiple of 16, so every vector stage reads and
// writes whole vectors (the lanes past a run's count repeat its last sample).
constexpr int kRunLength = 64;

// The count of samples rounded up to whole vectors of every path.
inline int PaddedRunCount(int count) { return (count + 15) & ~15; }

// Directions of a run's samples (not of unit length).
struct RunDirections {
    alignas(64) double x[kRunLength];
    alignas(64) double y[kRunLength];
    alignas(64) double z[kRunLength];
};

// Where each sample reads: origin, the texel index (in the input's grown
// grid) of its picture's texel (0, 0); u and v, its position in texels of the
// picture (texel i centred on i), or for nearest the texel's own column and row.
struct RunPositions {
    alignas(64) int32_t origin[kRunLength];
    alignas(64) double u[kRunLength];
    alignas(64) double v[kRunLength];
};

// The filter's taps of each sample: first, the grid index of its first tap;
// across[k] and down[k], the weights of its k-th tap along a row and down.
struct RunTaps {
    alignas(64) int32_t first[kRunLength];
    alignas(64) float across[kMaxFilterTaps][kRunLength];
    alignas(64) float down[kMaxFilterTaps][kRunLength];
};

// The filtered values of a run, channel by channel.
struct RunValues {
    alignas(64) float c[4][kRunLength];
};

// 8-bit values of a run, channel by channel (red, green, blue).
struct RunBytes {
    alignas(64) int32_t c[3][kRunLength];
};

// A run's texel grid: texels of 4 bytes (red, green, blue, alpha) or of 4
// floats, rows stride texels apart.
struct RunGrid {
    const void* texels;
    int32_t stride;
};

// The vector stages of one path. Each works on count samples (a padded count).
struct PixelRunStages {
    const char* name;
    // d = m (d + offset) for every sample, as ViewRotation::Apply (offset
    // across and down; none along z).
    void (*turn)(const double (&m)[3][3], double offset_x, double offset_y, RunDirections& d,
                 int count);
    // A cube map's faces of size s grown by border (faces side = s + 2 border
    // texels square, one after another in CubeFace order): FacePointOf and the
    // position SampleCube filters around, or with nearest TexelIndex's texel.
    void (*cube_positions)(const RunDirections& d, int count, int s, int border, bool nearest,
                           RunPositions& out);
    // The first tap and weights of each filter with a vector form at each
    // position, as its kernel's First gives them (gaussian's, whose profile is
    // the library's exponential, come per sample; nearest's tap is its texel).
    using Weights = void (*)(const RunPositions& p, int count, int32_t stride, RunTaps& out);
    Weights bilinear_weights;
    Weights bicubic_weights;
    Weights lanczos3_weights;
    Weights lagrange9_weights;
    Weights spline16_weights;
    Weights mitchell_weights;
    // The separable sum of taps x taps texels, as FilterGrid sums them.
    void (*read_bytes)(const RunGrid& grid, const RunTaps& taps, int tap_count, int count,
                       RunValues& out);
    void (*read_floats)(const RunGrid& grid, const RunTaps& taps, int tap_count, int count,
                        RunValues& out);
    // Red, green and blue rounded to bytes as RoundedByte rounds them.
    void (*rounded_bytes)(const RunValues& values, int count, RunBytes& out);
};

// The stages of the widest path within CUBE2LATLON_CPU, or null on the scalar
// path (every sample then goes through the per-pixel functions).
const PixelRunStages* PixelRunStagesOfCap();
// The stages of a path (null for kScalar, or a path this build or processor
// lacks), for tests and benchmarks that set paths side by side.
const PixelRunStages* PixelRunStagesOf(CpuPath path);
