// The filtered reads of sampling/filtered_reads.h and view_reads.h for a run of
// samples at once (sampling/pixel_runs.h): the vector stages where a path has
// them, and for the rest the scalar functions each sample would call, so a
// run gives each sample the value SampleCube, SamplePanorama or SampleView
// gives it.
//   cube map:  face and position, every filter's weights but gaussian's, the taps:
//              vector;
//              the other filters' weights per sample
//   panorama:  position per sample (its arctangents), weights and taps as above
//   view:      every sample through SampleView
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "sampling/filtered_reads.h"
#include "sampling/pixel_runs.h"
#include "sampling/view_reads.h"

// Whether a grid of texel_count texels of Texel can be read by a run (its
// indices, counted in floats for deep texels, are 32-bit).
template <class Texel>
inline bool RunsReach(double texel_count) {
    const double per_texel = std::is_same_v<Texel, TexelFloats> ? 4 : 1;
    return texel_count * per_texel < std::numeric_limits<int32_t>::max();
}

// The first tap and the weights of Kernel at each of count positions: the
// path's vector weights where it has them, else Kernel::First per sample;
// nearest's position is its texel.
template <class Kernel>
inline void RunWeights(const PixelRunStages& stages, const RunPositions& p, int count,
                       int32_t stride, RunTaps& taps) {
    const int padded = PaddedRunCount(count);
    if constexpr (std::is_same_v<Kernel, NearestKernel>) {
        for (int i = 0; i < padded; ++i) {
            taps.first[i] =
                p.origin[i] + static_cast<int32_t>(p.v[i]) * stride + static_cast<int32_t>(p.u[i]);
            taps.across[0][i] = 1;
            taps.down[0][i] = 1;
        }
        return;
    }
    PixelRunStages::Weights weights = nullptr;
    if constexpr (std::is_same_v<Kernel, BilinearKernel>) {
        weights = stages.bilinear_weights;
    } else if constexpr (std::is_same_v<Kernel, BicubicKernel>) {
        weights = stages.bicubic_weights;
    } else if constexpr (std::is_same_v<Kernel, Lanczos3Kernel>) {
        weights = stages.lanczos3_weights;
    } else if constexpr (std::is_same_v<Kernel, Lagrange9Kernel>) {
        weights = stages.lagrange9_weights;
    } else if constexpr (std::is_same_v<Kernel, Spline16Kernel>) {
        weights = stages.spline16_weights;
    } else if constexpr (std::is_same_v<Kernel, MitchellKernel>) {
        weights = stages.mitchell_weights;
    }
    if (weights != nullptr) {
        weights(p, padded, stride, taps);
        return;
    }
    for (int i = 0; i < padded; ++i) {
        float across[Kernel::kTaps];
        float down[Kernel::kTaps];
        const int first_u = Kernel::First(p.u[i], across);
        const int first_v = Kernel::First(p.v[i], down);
        taps.first[i] = p.origin[i] + first_v * stride + first_u;
        for (int k = 0; k < Kernel::kTaps; ++k) {
            taps.across[k][i] = across[k];
            taps.down[k][i] = down[k];
        }
    }
}

// The taps of Kernel summed over grid for count samples.
template <class Kernel, class Texel>
inline void RunTapsRead(const PixelRunStages& stages, const RunGrid& grid, const RunTaps& taps,
                        int count, RunValues& out) {
    if constexpr (std::is_same_v<Texel, TexelFloats>) {
        stages.read_floats(grid, taps, Kernel::kTaps, PaddedRunCount(count), out);
    } else {
        stages.read_bytes(grid, taps, Kernel::kTaps, PaddedRunCount(count), out);
    }
}

// SampleCube for each of count directions (padded to PaddedRunCount(count)).
template <class Kernel, class Texel>
inline void SampleCubeRun(const PixelRunStages& stages, const PaddedCube<Texel>& cube,
                          const RunDirections& d, int count, RunValues& out) {
    const int border = cube.Border();
    const int32_t stride = cube.FaceSize() + 2 * border;
    RunPositions positions;
    RunTaps taps;
    stages.cube_positions(d, PaddedRunCount(count), cube.FaceSize(), border,
                          std::is_same_v<Kernel, NearestKernel>, positions);
    RunWeights<Kernel>(stages, positions, count, stride, taps);
    RunTapsRead<Kernel, Texel>(
        stages, RunGrid{&cube.At(CubeFace::kRight, -border, -border), stride}, taps, count, out);
}

// SamplePanorama for each of count directions: the position per sample.
template <class Kernel, class Texel>
inline void SamplePanoramaRun(const PixelRunStages& stages, const PaddedPanorama<Texel>& panorama,
                              const RunDirections& d, int count, RunValues& out) {
    const int border = panorama.Border();
    const int width = panorama.Width();
    const int height = panorama.Height();
    const int32_t stride = width + 2 * border;
    const int32_t origin = border * stride + border;
    RunPositions positions;
    RunTaps taps;
    for (int i = 0; i < PaddedRunCount(count); ++i) {
        const PanoramaPoint point = PanoramaPointOf({d.x[i], d.y[i], d.z[i]});
        positions.origin[i] = origin;
        if constexpr (std::is_same_v<Kernel, NearestKernel>) {
            // As SamplePanorama's nearest.
            int sample = static_cast<int>(std::floor(point.turn * width));
            sample = sample >= width ? sample - width : sample;
            int row = static_cast<int>(std::floor(point.down * height));
            row = row >= height ? height - 1 : row;
            positions.u[i] = sample;
            positions.v[i] = row;
        } else {
            positions.u[i] = point.turn * width - 0.5;
            positions.v[i] = point.down * height - 0.5;
        }
    }
    RunWeights<Kernel>(stages, positions, count, stride, taps);
    RunTapsRead<Kernel, Texel>(stages, RunGrid{&panorama.At(-border, -border), stride}, taps, count,
                               out);
}

// SampleView for each of count directions, one by one.
template <class Kernel, class Texel>
inline void SampleViewRun(const PaddedView<Texel>& view, const RunDirections& d, int count,
                          RunValues& out) {
    for (int i = 0; i < count; ++i) {
        const FilteredValue value = SampleView<Kernel>(view, {d.x[i], d.y[i], d.z[i]});
        for (int c = 0; c < 4; ++c) {
            out.c[c][i] = value.c[c];
        }
    }
}
