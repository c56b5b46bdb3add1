// The cube-cross sampler for a run of pixels of one panorama row, several pixels at a
// time with the processor's widest vector instructions (AVX-512 or AVX2 + FMA on
// x86-64, SVE or NEON on AArch64, chosen at run time), falling back to the scalar
// CrossSample on processors without them.
// Every result is bit for bit the one CrossSample gives for the same pixel.
#pragma once

#include <cstdint>

// The ways a row can be sampled. kScalar calls CrossSample per pixel; the others
// evaluate 4 (AVX2), 8 (AVX-512), 2 (NEON) or 2 to 8 (SVE, by its vector length)
// pixels per step.
enum class SamplerPath { kScalar, kAvx2, kAvx512, kNeon, kSve };

// Whether this build has the path, this processor (and operating system) can run
// it and CUBE2LATLON_CPU allows it (base/cpu_path.h). kScalar always runs; a
// build has only its own architecture's others.
bool SamplerPathRuns(SamplerPath path);

// The widest path that runs; the one CrossSampleRow uses.
SamplerPath FastestSamplerPath();

// "scalar", "avx2", "avx512", "neon" or "sve", for test and benchmark names.
const char* SamplerPathName(SamplerPath path);

// CrossSample(x, y, s, width) for the count pixels x = x_begin .. x_begin + count - 1 of
// row y: pixel x_begin + i gets sx[i] and sy[i], and face[i] when face is not null.
// Nothing is written at index count or beyond. Needs 0 <= y < width / 2 and
// 0 <= x_begin, x_begin + count <= width.
// Returns how many of the pixels were handed to the scalar CrossSample because their
// vector evaluation came too close to a rounding boundary to be trusted (a handful per
// panorama; always 0 on the scalar path).
int CrossSampleRow(int y, int x_begin, int count, int s, int width, int32_t* sx, int32_t* sy,
                   int32_t* face = nullptr);

// The same on a chosen path, for tests and benchmarks. A path that does not run (see
// SamplerPathRuns) is replaced by the scalar path.
int CrossSampleRowOnPath(SamplerPath path, int y, int x_begin, int count, int s, int width,
                         int32_t* sx, int32_t* sy, int32_t* face = nullptr);

// Like CrossSampleRow, but stores for each pixel the byte offset of its source pixel,
// offsets[i] = sy * pitch + sx * bytes_per_pixel, so the caller reads the source at
// pixels + offsets[i]. Needs pitch >= 0, bytes_per_pixel >= 0 and every offset below 2^52.
int CrossSampleRowOffsets(int y, int x_begin, int count, int s, int width, int64_t pitch,
                          int bytes_per_pixel, int64_t* offsets);
int CrossSampleRowOffsetsOnPath(SamplerPath path, int y, int x_begin, int count, int s, int width,
                                int64_t pitch, int bytes_per_pixel, int64_t* offsets);

// CrossSampleRowOffsets that also stores the face of each pixel in face[i], for
// readers that place each face somewhere of their own.
int CrossSampleRowOffsetsAndFaces(int y, int x_begin, int count, int s, int width, int64_t pitch,
                                  int bytes_per_pixel, int64_t* offsets, int32_t* face);
