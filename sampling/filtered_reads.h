// Filtered reads of a cube map and of a panorama at a view direction, for any
// texel type (bytes for 8-bit images, floats for deep ones). The cube is read
// through faces grown by a border of their neighbours' texels, the panorama
// through a copy grown by a border that wraps in longitude and reflects across
// the poles (a row above the top is the row below it half a turn away), so no
// tap is ever clamped or wrapped inside one face or image edge. Into a
// panorama coarser than the faces the filter widens with the pixel's span on
// the face, so it averages the texels the pixel covers instead of aliasing.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "projection/equirect_projection.h"
#include "projection/face_model.h"
#include "sampling/cube_texels.h"
#include "sampling/sample_filter.h"
#include "sampling/seam_lookup.h"

// A filtered value: four channels in the texels' own scale.
struct FilteredValue {
    float c[4];
};

template <class Texel>
inline void AddWeighted(FilteredValue& sum, const Texel& texel, float weight) {
    for (int c = 0; c < 4; ++c) {
        sum.c[c] += weight * static_cast<float>(texel.c[c]);
    }
}

// Separable filtering of the texels around (pu, pv) in a grid read by row(v),
// which gives a pointer to texel (0, v); the caller keeps every tap in the grid.
template <class Kernel, class Texel, class RowOf>
inline FilteredValue FilterGrid(double pu, double pv, RowOf row) {
    float across[Kernel::kTaps];
    float down[Kernel::kTaps];
    const int first_u = Kernel::First(pu, across);
    const int first_v = Kernel::First(pv, down);
    FilteredValue result{};
    for (int j = 0; j < Kernel::kTaps; ++j) {
        const Texel* texels = row(first_v + j) + first_u;
        FilteredValue line{};
        for (int k = 0; k < Kernel::kTaps; ++k) {
            AddWeighted(line, texels[k], across[k]);
        }
        for (int c = 0; c < 4; ++c) {
            result.c[c] += down[j] * line.c[c];
        }
    }
    return result;
}

template <class Texel>
inline FilteredValue AsValue(const Texel& texel) {
    FilteredValue value{};
    AddWeighted(value, texel, 1.0f);
    return value;
}

// The cube map's value along d. Nearest takes the texel d falls in, as the
// centred geometry does; the others filter around the point's position in
// texel units (texel i centred on i).
template <class Kernel, class Texel>
inline FilteredValue SampleCube(const PaddedCube<Texel>& cube, const ViewDirection& d) {
    const FacePoint point = FacePointOf(d);
    const int s = cube.FaceSize();
    if constexpr (std::is_same_v<Kernel, NearestKernel>) {
        return AsValue(cube.At(point.face, TexelIndex(point.au, s), TexelIndex(point.av, s)));
    }
    // |a| <= 1, so the positions lie in [-0.5, s - 0.5] and the taps within the border.
    const double pu = (1 - point.au) * 0.5 * s - 0.5;
    const double pv = (1 - point.av) * 0.5 * s - 0.5;
    return FilterGrid<Kernel, Texel>(pu, pv, [&](int v) { return cube.Row(point.face, v); });
}

// The texels one output pixel spans on face, along its u and along its v axis,
// for a pixel at direction d (of unit length) whose neighbours to the right and
// below lie at d + across and d + down: the length of the gradient of the
// face position over the pixel grid. The face shows d at d / |d_m| (m the
// face's axis), whose change is (e - d e_m / d_m) / |d_m| for a change e of d.
struct FaceSpan {
    double u;
    double v;
};

inline FaceSpan SpanOnFace(CubeFace face, const ViewDirection& d, const ViewDirection& across,
                           const ViewDirection& down, int s) {
    const double dv[3] = {d.x, d.y, d.z};
    const double ea[3] = {across.x, across.y, across.z};
    const double eb[3] = {down.x, down.y, down.z};
    // The face's axis and the components its u and v come from.
    int m = 2, iu = 0, iv = 1;
    if (face == CubeFace::kLeft || face == CubeFace::kRight) {
        m = 0;
        iu = 2;
    } else if (face == CubeFace::kUp || face == CubeFace::kDown) {
        m = 1;
        iv = 2;
    }
    const double inv = 1 / std::fabs(dv[m]);
    const double ratio_u = dv[iu] / dv[m];
    const double ratio_v = dv[iv] / dv[m];
    const double ua = ea[iu] - ratio_u * ea[m];
    const double ub = eb[iu] - ratio_u * eb[m];
    const double va = ea[iv] - ratio_v * ea[m];
    const double vb = eb[iv] - ratio_v * eb[m];
    const double texels = 0.5 * s * inv;  // texels per unit of face position
    return {texels * std::sqrt(ua * ua + ub * ub), texels * std::sqrt(va * va + vb * vb)};
}

// How far a filter is stretched for a pixel spanning span texels along one
// axis. The texels are themselves averages over their cells, and the plain
// filter already reaches about a texel each side, so only the span beyond
// that widens it: sqrt(span^2 - 1.5^2), at least 1 (widening from a span of
// about 1.8 texels on). Stretching by the whole span blurs more than the
// pixel's own average does (a 512 face into a 2048 x 1024 panorama, whose
// pixels span 1.1 to 2.4 texels, lost 1 dB on the seams that way).
inline double FilterStretch(double span) {
    constexpr double kCovered = 1.5;
    const double beyond = span * span - kCovered * kCovered;
    return beyond > 1 ? std::sqrt(beyond) : 1;
}

// The most texels along either face axis a pixel of a panorama of width W
// spans at face size s, n x n samples per pixel: a face position changes at
// most 3 times as fast as the angle (at a corner), a pixel spans at most
// 2 pi / W of angle each way.
inline double MostSpanOnFace(int s, int width, int n) {
    constexpr double kPi = 3.14159265358979323846;
    return 3.0 * kPi * s / (static_cast<double>(width) * n);
}

// SampleCube with the filter widened to the pixel's span on the face, per
// axis (stretched by FilterStretch, held to max_scale; nearest is never
// widened): the same value as SampleCube where neither axis is stretched. The
// cube's border must hold kSupport max_scale + 1 texels.
template <class Kernel, class Texel>
inline FilteredValue SampleCubeOver(const PaddedCube<Texel>& cube, const ViewDirection& d,
                                    const ViewDirection& across, const ViewDirection& down,
                                    double max_scale) {
    if constexpr (std::is_same_v<Kernel, NearestKernel>) {
        return SampleCube<Kernel>(cube, d);  // nearest is never widened
    } else {
        const FacePoint point = FacePointOf(d);
        const int s = cube.FaceSize();
        const double pu = (1 - point.au) * 0.5 * s - 0.5;
        const double pv = (1 - point.av) * 0.5 * s - 0.5;
        const auto row = [&](int v) { return cube.Row(point.face, v); };
        const FaceSpan span = SpanOnFace(point.face, d, across, down, s);
        const double stretch_u = std::min(FilterStretch(span.u), max_scale);
        const double stretch_v = std::min(FilterStretch(span.v), max_scale);
        if (stretch_u <= 1 && stretch_v <= 1) {
            return FilterGrid<Kernel, Texel>(pu, pv, row);
        }
        float across_weights[kMaxWideTaps];
        float down_weights[kMaxWideTaps];
        int taps_u = 0;
        int taps_v = 0;
        const int first_u = WideFirst<Kernel>(pu, stretch_u, across_weights, &taps_u);
        const int first_v = WideFirst<Kernel>(pv, stretch_v, down_weights, &taps_v);
        FilteredValue result{};
        for (int j = 0; j < taps_v; ++j) {
            const Texel* texels = row(first_v + j) + first_u;
            FilteredValue line{};
            for (int k = 0; k < taps_u; ++k) {
                AddWeighted(line, texels[k], across_weights[k]);
            }
            for (int c = 0; c < 4; ++c) {
                result.c[c] += down_weights[j] * line.c[c];
            }
        }
        return result;
    }
}

// A panorama (width W, any height) by sample (the column before
// PanoramaColumn, so longitude falls as the sample grows), grown by border on
// every side.
template <class Texel>
class PaddedPanorama {
  public:
    // read(sample, row) gives the panorama's texel of that sample and row.
    template <class Read>
    PaddedPanorama(int width, int height, int border, Read read)
        : width_(width), height_(height), border_(border), side_(width + 2 * border) {
        texels_.resize(static_cast<size_t>(side_) * (height_ + 2 * border));
        for (int row = -border; row < height_ + border; ++row) {
            for (int sample = -border; sample < width_ + border; ++sample) {
                int r = row;
                int x = sample;
                // Across a pole the panorama goes on down the far side.
                while (r < 0 || r >= height_) {
                    r = r < 0 ? -1 - r : 2 * height_ - 1 - r;
                    x += width_ / 2;
                }
                x %= width_;
                if (x < 0) {
                    x += width_;
                }
                texels_[IndexOf(sample, row)] = read(x, r);
            }
        }
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    const Texel* Row(int row) const { return &texels_[IndexOf(0, row)]; }
    const Texel& At(int sample, int row) const { return texels_[IndexOf(sample, row)]; }

  private:
    size_t IndexOf(int sample, int row) const {
        return static_cast<size_t>(row + border_) * side_ + static_cast<size_t>(sample + border_);
    }

    int width_;
    int height_;
    int border_;
    int side_;
    std::vector<Texel> texels_;
};

// The panorama's value along d. Nearest takes the pixel whose cell holds d's
// longitude and polar angle, as the way back of the centred geometry does.
template <class Kernel, class Texel>
inline FilteredValue SamplePanorama(const PaddedPanorama<Texel>& panorama, const ViewDirection& d) {
    const PanoramaPoint point = PanoramaPointOf(d);
    const double turn = point.turn;
    const double down = point.down;
    const int width = panorama.Width();
    const int height = panorama.Height();
    if constexpr (std::is_same_v<Kernel, NearestKernel>) {
        int sample = static_cast<int>(std::floor(turn * width));
        sample = sample >= width ? sample - width : sample;
        int row = static_cast<int>(std::floor(down * height));
        row = row >= height ? height - 1 : row;
        return AsValue(panorama.At(sample, row));
    }
    return FilterGrid<Kernel, Texel>(turn * width - 0.5, down * height - 0.5,
                                     [&](int row) { return panorama.Row(row); });
}
