// Internal to projection/: the per-instruction-set row samplers behind CrossSampleRow.
// Each is compiled in its own translation unit with that instruction set switched on
// and must be called only when SamplerPathRuns says the processor has it.
#pragma once

#include <cstdint>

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

// Whether this build holds the path's row sampler at all: a build configured
// with C2L_VECTOR_SAMPLERS off has only the scalar one (cross_sampler_vector_paths.cpp
// or cross_sampler_scalar_only.cpp, chosen by the build).
bool SamplerPathBuilt(SamplerPath path);

// Samples pixels x_begin .. x_begin + count - 1 of row y; returns how many were
// recomputed with the scalar CrossSample.
int CrossSampleRowAvx2(int y, int x_begin, int count, int s, int width, const RowOutputs& out);
int CrossSampleRowAvx512(int y, int x_begin, int count, int s, int width, const RowOutputs& out);

// CrossSample for the one pixel (x, y), stored at index of the wanted outputs. Compiled
// for every processor; the row samplers call it for the lanes they cannot vouch for.
void SampleOnePixel(int x, int y, int s, int width, const RowOutputs& out, int index);
