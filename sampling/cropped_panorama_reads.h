// Filtered reads of a cropped panorama: an image that holds one rectangle of a
// larger equirectangular panorama (its GPano metadata says which), read along
// a direction as the full panorama would be read if it were made, transparent
// black outside the rectangle, yet costing only the rectangle's pixels. The
// rectangle is grown by a border of what the full panorama holds around it
// (its own texels where the border wraps round in longitude or reflects
// across a pole back into it, else the black outside), and a direction whose
// filter reaches none of it reads black at once. The filter's weights come
// from the full panorama's positions, so each read is the full panorama's to
// the bit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "projection/cross_sampler.h"
#include "projection/equirect_projection.h"
#include "sampling/filtered_reads.h"

// Where an image lies in its full panorama: the full panorama's size, the
// column and row of the image's top left pixel in it (its columns wrap round
// the full panorama's right edge; its rows never pass the bottom), and the
// image's own size.
struct PanoramaCrop {
    int full_width = 0;
    int full_height = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The cropped image grown by its border, by the full panorama's samples (the
// column before PanoramaColumn, as PaddedPanorama counts them). Around the
// rectangle it spans either the rectangle's samples alone, or, where the rest
// of the turn is too narrow to tell apart or the rectangle lies near a pole
// (whose reflection reads the far side), the whole turn.
template <class Texel>
class PaddedCroppedPanorama {
  public:
    // read(x, y) gives texel (x, y) of the image; outside is the texel the
    // full panorama holds beyond it (its zero pixel read alike). border: the
    // texels a filter reads beyond its position.
    template <class Read>
    PaddedCroppedPanorama(const PanoramaCrop& crop, int border, Read read, const Texel& outside)
        : crop_(crop),
          reach_(border + 1),
          grown_(2 * border + 2),
          outside_(outside),
          first_sample_(
              Wrapped(static_cast<int64_t>(crop.left) - PanoramaColumn(0, crop.full_width),
                      crop.full_width)) {
        const int64_t gap = static_cast<int64_t>(crop.full_width) - crop.width;
        whole_turn_ = gap <= 2 * (grown_ + reach_) || crop.top < grown_ ||
                      crop.top + crop.height > crop.full_height - grown_;
        span_ = whole_turn_ ? crop.full_width : crop.width;
        side_ = static_cast<size_t>(span_) + 2 * static_cast<size_t>(grown_);
        texels_.resize(side_ * (static_cast<size_t>(crop.height) + 2 * grown_));
        const int width = crop.full_width;
        const int height = crop.full_height;
        for (int y = -grown_; y < crop.height + grown_; ++y) {
            for (int x = -grown_; x < span_ + grown_; ++x) {
                // The full panorama's texel here, across a pole down its far side.
                int64_t sample = first_sample_ + x;
                int64_t row = static_cast<int64_t>(crop.top) + y;
                while (row < 0 || row >= height) {
                    row = row < 0 ? -1 - row : 2 * static_cast<int64_t>(height) - 1 - row;
                    sample += width / 2;
                }
                const int64_t column = Wrapped(sample - first_sample_, width);
                const int64_t image_row = row - crop.top;
                texels_[IndexOf(x, y)] =
                    column < crop.width && image_row >= 0 && image_row < crop.height
                        ? read(static_cast<int>(column), static_cast<int>(image_row))
                        : outside;
            }
        }
    }

    int FullWidth() const { return crop_.full_width; }
    // The texels grown: the image's, its border's, and round the whole turn
    // where it takes that.
    size_t Texels() const { return texels_.size(); }
    int FullHeight() const { return crop_.full_height; }

    // The texel of sample `sample` (0 .. W - 1) of row `row` (0 .. H - 1).
    const Texel& Cell(int sample, int row) const {
        const int64_t x = Wrapped(sample - first_sample_, crop_.full_width);
        const int y = row - crop_.top;
        if (x >= crop_.width || y < 0 || y >= crop_.height) {
            return outside_;
        }
        return texels_[IndexOf(static_cast<int>(x), y)];
    }

    // Where a filter at the full panorama's position (pu, pv) reads: how far
    // the image's first column lies from the samples pu counts (so column
    // pu - shift of the grown image), or false when its taps reach nothing
    // of the image.
    bool Reaches(double pu, double pv, int64_t& shift) const {
        const double v = pv - crop_.top;
        if (v < -reach_ - 0.5 || v > crop_.height - 0.5 + reach_) {
            return false;
        }
        const int width = crop_.full_width;
        // The image's first column, the turn round that puts pu nearest the
        // image's middle (or, over the whole turn, within it).
        const double middle = whole_turn_ ? (width - 1) / 2.0 : (crop_.width - 1) / 2.0;
        const double turns = std::floor((pu - first_sample_ - middle) / width + 0.5);
        shift = first_sample_ + static_cast<int64_t>(turns) * width;
        const double u = pu - static_cast<double>(shift);
        return whole_turn_ || (u >= -reach_ - 0.5 && u <= crop_.width - 0.5 + reach_);
    }

    // Row `row` of the full panorama (within the grown rows) as a filter
    // indexes it from pu: texel pu - shift of the grown image. Formed as an
    // integer: the row's start alone may lie outside the texels.
    const Texel* Row(int row, int64_t shift) const {
        const uintptr_t start = reinterpret_cast<uintptr_t>(&texels_[IndexOf(0, row - crop_.top)]);
        return reinterpret_cast<const Texel*>(start -
                                              static_cast<uintptr_t>(shift) * sizeof(Texel));
    }

  private:
    static int64_t Wrapped(int64_t value, int64_t size) {
        const int64_t r = value % size;
        return r < 0 ? r + size : r;
    }
    size_t IndexOf(int x, int y) const {
        return static_cast<size_t>(y + grown_) * side_ + static_cast<size_t>(x + grown_);
    }

    PanoramaCrop crop_;
    int reach_;  // beyond it no tap reaches the image
    int grown_;  // the border the texels are grown by, twice a filter's
    Texel outside_;
    int64_t first_sample_;  // the full panorama's sample of the image's column 0
    bool whole_turn_ = false;
    int span_ = 0;  // the samples the texels cover before the border
    size_t side_ = 0;
    std::vector<Texel> texels_;
};

// The cropped panorama's value along d, as SamplePanorama reads the full one.
template <class Kernel, class Texel>
inline FilteredValue SampleCroppedPanorama(const PaddedCroppedPanorama<Texel>& panorama,
                                           const ViewDirection& d) {
    const PanoramaPoint point = PanoramaPointOf(d);
    const int width = panorama.FullWidth();
    const int height = panorama.FullHeight();
    if constexpr (std::is_same_v<Kernel, NearestKernel>) {
        int sample = static_cast<int>(std::floor(point.turn * width));
        sample = sample >= width ? sample - width : sample;
        int row = static_cast<int>(std::floor(point.down * height));
        row = row >= height ? height - 1 : row;
        return AsValue(panorama.Cell(sample, row));
    }
    const double pu = point.turn * width - 0.5;
    const double pv = point.down * height - 0.5;
    int64_t shift = 0;
    if (!panorama.Reaches(pu, pv, shift)) {
        return FilteredValue{};
    }
    return FilterGrid<Kernel, Texel>(pu, pv, [&](int row) { return panorama.Row(row, shift); });
}

// SampleCroppedPanorama with the filter widened by the pixel's footprint on
// the full panorama, as SamplePanoramaOver widens it.
template <class Kernel, class Texel>
inline FilteredValue SampleCroppedPanoramaOver(const PaddedCroppedPanorama<Texel>& panorama,
                                               const ViewDirection& d, const ViewDirection& across,
                                               const ViewDirection& down, double max_scale) {
    if constexpr (std::is_same_v<Kernel, NearestKernel>) {
        return SampleCroppedPanorama<Kernel>(panorama, d);
    } else {
        constexpr double kPi = 3.14159265358979323846;
        const int width = panorama.FullWidth();
        const int height = panorama.FullHeight();
        const TexelPosition p = TexelOnPanorama(d, width, height);
        int64_t shift = 0;
        if (!panorama.Reaches(p.u, p.v, shift)) {
            return FilteredValue{};
        }
        const AxisSpans span = FootprintOnPanorama(d, across, down, width, height);
        const double ring = std::max(std::sin(kPi * (p.v + 0.5) / height), 1e-3);
        return FilterGridWidened<Kernel, Texel>(
            p.u, p.v, std::min(FilterStretch(span.u, kCoveredTexels / ring), max_scale),
            std::min(FilterStretch(span.v), max_scale),
            [&](int row) { return panorama.Row(row, shift); });
    }
}
