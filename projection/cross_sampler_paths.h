// Internal to projection/: the per-instruction-set row samplers behind CrossSampleRow.
// Each is compiled in its own translation unit with that instruction set switched on
// and must be called only when SamplerPathRuns says the processor has it. Which of
// them a build holds is its architecture's table (cross_sampler_paths_x86.cpp,
// cross_sampler_paths_arm64.cpp, or cross_sampler_scalar_only.cpp for a build
// without vector samplers).
#pragma once

#include <cstdint>
#include <span>

#include "base/cpu_path.h"
#include "projection/cross_sampler_rows.h"

// Where a row sampler stores its results; a null pointer means "not wanted".
struct RowOutputs {
    int32_t* face = nullptr;
    int32_t* sx = nullptr;
    int32_t* sy = nullptr;
    int64_t* offsets = nullptr;  // sy * pitch + sx * bytes_per_pixel
    int64_t pitch = 0;
    int64_t bytes_per_pixel = 0;
};

// Samples pixels x_begin .. x_begin + count - 1 of row y; returns how many were
// recomputed with the scalar CrossSample.
using RowSampler = int (*)(int y, int x_begin, int count, int s, int width, const RowOutputs& out);

// One vector row sampler of the build: its path, the instruction-set path that
// must be allowed for it to run, and its entry point.
struct BuiltRowSampler {
    SamplerPath path;
    CpuPath cpu_path;
    RowSampler sample;
};

// The build's vector row samplers in widening order (none without them).
std::span<const BuiltRowSampler> BuiltRowSamplers();

// Whether this build holds the path's row sampler at all (kScalar always).
bool SamplerPathBuilt(SamplerPath path);

// The entry points, each defined only where its architecture builds it.
int CrossSampleRowAvx2(int y, int x_begin, int count, int s, int width, const RowOutputs& out);
int CrossSampleRowAvx512(int y, int x_begin, int count, int s, int width, const RowOutputs& out);
int CrossSampleRowNeon(int y, int x_begin, int count, int s, int width, const RowOutputs& out);
// SVE, one per vector length in bits (cross_sampler_sve.cpp, built once for each).
int CrossSampleRowSve128(int y, int x_begin, int count, int s, int width, const RowOutputs& out);
int CrossSampleRowSve256(int y, int x_begin, int count, int s, int width, const RowOutputs& out);
int CrossSampleRowSve512(int y, int x_begin, int count, int s, int width, const RowOutputs& out);

// CrossSample for the one pixel (x, y), stored at index of the wanted outputs. Compiled
// for every processor; the row samplers call it for the lanes they cannot vouch for.
void SampleOnePixel(int x, int y, int s, int width, const RowOutputs& out, int index);
