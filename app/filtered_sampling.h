// Filtered reads of a cube map and of a panorama at a view direction, for any
// texel type (bytes for 8-bit images, floats for deep ones). The cube is read
// through faces grown by a border of their neighbours' texels, the panorama
// through a copy grown by a border that wraps in longitude and reflects across
// the poles (a row above the top is the row below it half a turn away), so no
// tap is ever clamped or wrapped inside one face or image edge.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "projection/cube_texels.h"
#include "projection/face_model.h"
#include "projection/sample_filter.h"
#include "projection/seam_lookup.h"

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

// A panorama (width W, height W / 2) by sample (the column before
// PanoramaColumn, so longitude falls as the sample grows), grown by border on
// every side.
template <class Texel>
class PaddedPanorama {
  public:
    // read(sample, row) gives the panorama's texel of that sample and row.
    template <class Read>
    PaddedPanorama(int width, int border, Read read)
        : width_(width), height_(width / 2), border_(border), side_(width + 2 * border) {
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
    constexpr double kPi = 3.14159265358979323846;
    double turn = -std::atan2(d.z, d.x) / (2 * kPi);
    if (turn < 0) {
        turn += 1;
    }
    const double down = std::atan2(std::hypot(d.x, d.z), d.y) / kPi;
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
