// Filtered reads of a cube map and of a panorama at a view direction, for any
// texel type (bytes for 8-bit images, floats for deep ones). The cube is read
// through faces grown by a border of their neighbours' texels, the panorama
// through a copy grown by a border that wraps in longitude and reflects across
// the poles (a row above the top is the row below it half a turn away), so no
// tap is ever clamped or wrapped inside one face or image edge. Into an
// output coarser than either, the filter widens with the pixel's footprint in
// the face's or the panorama's chart (sampling/footprint.h), so it averages
// the texels the pixel covers instead of aliasing.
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
#include "sampling/filter_grid.h"
#include "sampling/footprint.h"
#include "sampling/sample_filter.h"
#include "sampling/seam_lookup.h"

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

// Where face shows d, in its texels (texel i centred on i), when d looks
// through face's side of the cube; the face's chart for a footprint, which
// goes on past the face's edges.
inline bool TexelOnFace(CubeFace face, const ViewDirection& d, int s, TexelPosition& p) {
    double m = 0, au = 0, av = 0;
    switch (face) {
        case CubeFace::kLeft:
            m = d.x, au = d.z, av = d.y;
            break;
        case CubeFace::kRight:
            m = -d.x, au = -d.z, av = d.y;
            break;
        case CubeFace::kUp:
            m = d.y, au = d.x, av = d.z;
            break;
        case CubeFace::kDown:
            m = -d.y, au = d.x, av = -d.z;
            break;
        case CubeFace::kBack:
            m = d.z, au = -d.x, av = d.y;
            break;
        case CubeFace::kFront:
            m = -d.z, au = d.x, av = d.y;
            break;
    }
    if (m <= 0) {
        return false;
    }
    p = {(1 - au / m) * 0.5 * s - 0.5, (1 - av / m) * 0.5 * s - 0.5};
    return true;
}

// The pixel's footprint on the cube in texels of face: the face positions of
// d + across and d + down against d's, each in face's chart.
inline AxisSpans FootprintOnFace(CubeFace face, const ViewDirection& d, const ViewDirection& across,
                                 const ViewDirection& down, int s) {
    TexelPosition p{};
    TexelOnFace(face, d, s, p);
    TexelPosition p_across = p;
    TexelPosition p_down = p;
    if (!TexelOnFace(face, {d.x + across.x, d.y + across.y, d.z + across.z}, s, p_across)) {
        p_across = p;
    }
    if (!TexelOnFace(face, {d.x + down.x, d.y + down.y, d.z + down.z}, s, p_down)) {
        p_down = p;
    }
    return SpansOf(p, p_across, p_down);
}

// What a plain filter covers at face point (au, av), in the face's texels
// along u and along v: kCoveredTexels texels of a face centre's spacing, which
// are 1 + au^2 + av^2 over sqrt(1 + av^2) texels along u there (and so along
// v), up to 3 / sqrt 2 at a corner.
inline AxisSpans CoveredOnFace(double au, double av) {
    const double r2 = 1 + au * au + av * av;
    return {kCoveredTexels * r2 / std::sqrt(1 + av * av),
            kCoveredTexels * r2 / std::sqrt(1 + au * au)};
}

// SampleCube with the filter widened by the pixel's footprint on the face
// (its part beyond what the plain filter covers, held to max_scale; nearest
// is never widened): the same value as SampleCube where neither axis is
// stretched. The cube's border must hold kSupport max_scale + 1 texels.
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
        const AxisSpans span = FootprintOnFace(point.face, d, across, down, s);
        const AxisSpans covered = CoveredOnFace(point.au, point.av);
        return FilterGridWidened<Kernel, Texel>(
            pu, pv, std::min(FilterStretch(span.u, covered.u), max_scale),
            std::min(FilterStretch(span.v, covered.v), max_scale),
            [&](int v) { return cube.Row(point.face, v); });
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
    int Border() const { return border_; }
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

// Where a panorama of width x height shows d, in its texels: the column
// (before PanoramaColumn) and the row, texel i centred on i.
inline TexelPosition TexelOnPanorama(const ViewDirection& d, int width, int height) {
    const PanoramaPoint point = PanoramaPointOf(d);
    return {point.turn * width - 0.5, point.down * height - 0.5};
}

// The pixel's footprint on a panorama of width x height in its texels: the
// positions of d + across and d + down against d's, the nearer way round.
inline AxisSpans FootprintOnPanorama(const ViewDirection& d, const ViewDirection& across,
                                     const ViewDirection& down, int width, int height) {
    const TexelPosition p = TexelOnPanorama(d, width, height);
    const auto neighbour = [&](const ViewDirection& step) {
        TexelPosition q =
            TexelOnPanorama({d.x + step.x, d.y + step.y, d.z + step.z}, width, height);
        if (q.u - p.u > width / 2.0) {
            q.u -= width;
        } else if (p.u - q.u > width / 2.0) {
            q.u += width;
        }
        return q;
    };
    return SpansOf(p, neighbour(across), neighbour(down));
}

// SamplePanorama with the filter widened by the pixel's footprint on the
// panorama (held to max_scale; nearest never widened). Along a row the
// panorama's texels shrink towards the poles as the sine of the polar angle,
// so what the plain filter covers grows as its inverse there. The panorama's
// border must hold kSupport max_scale + 1 texels.
template <class Kernel, class Texel>
inline FilteredValue SamplePanoramaOver(const PaddedPanorama<Texel>& panorama,
                                        const ViewDirection& d, const ViewDirection& across,
                                        const ViewDirection& down, double max_scale) {
    if constexpr (std::is_same_v<Kernel, NearestKernel>) {
        return SamplePanorama<Kernel>(panorama, d);
    } else {
        constexpr double kPi = 3.14159265358979323846;
        const int width = panorama.Width();
        const int height = panorama.Height();
        const TexelPosition p = TexelOnPanorama(d, width, height);
        const AxisSpans span = FootprintOnPanorama(d, across, down, width, height);
        const double ring = std::max(std::sin(kPi * (p.v + 0.5) / height), 1e-3);
        return FilterGridWidened<Kernel, Texel>(
            p.u, p.v, std::min(FilterStretch(span.u, kCoveredTexels / ring), max_scale),
            std::min(FilterStretch(span.v), max_scale), [&](int row) { return panorama.Row(row); });
    }
}
