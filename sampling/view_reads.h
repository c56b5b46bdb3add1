// Filtered reads of a view image (flat, fisheye, the equi-angular cube map,
// ...) at a direction: each of the image's pictures (the six faces of the
// equi-angular cube map, the two lenses of a dual fisheye, else the whole
// image) grown by its own edge texels repeated, so a filter near an edge reads
// plain indexing and never a neighbouring picture (which shows another part
// of the sphere), and a fisheye's texels outside its circle replaced by the
// circle's edge (ViewPoints::TexelStandingFor); a direction the view does not show reads
// transparent black, which an output keeps transparent (or black without alpha).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "projection/view_projections.h"
#include "sampling/filtered_reads.h"
#include "sampling/footprint.h"

// The angle between a view's centre pixel and its neighbours across and down
// (the larger): the coarsest of a view's pixels, its own spacing.
inline double CentrePixelAngle(const ViewFrame& frame) {
    const double cx = frame.width / 2.0;
    const double cy = frame.height / 2.0;
    const ViewDirection a = ViewDirectionOf(frame, cx, cy).value_or(ViewDirection{0, 0, -1});
    const auto angle = [&](double x, double y) {
        const ViewDirection b = ViewDirectionOf(frame, x, y).value_or(a);
        const double dot = a.x * b.x + a.y * b.y + a.z * b.z;
        const double cross =
            std::hypot(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        return std::atan2(cross, dot);
    };
    return std::max(angle(cx + 1, cy), angle(cx, cy + 1));
}

// An image of width x height texels grown by border on every side with its
// nearest edge texel.
template <class Texel>
class PaddedImage {
  public:
    // read(x, y) gives texel (x, y), 0 <= x < width, 0 <= y < height.
    template <class Read>
    PaddedImage(int width, int height, int border, Read read)
        : width_(width), height_(height), border_(border), side_(width + 2 * border) {
        texels_.resize(static_cast<size_t>(side_) * (height + 2 * border));
        for (int y = -border; y < height + border; ++y) {
            const int row = std::clamp(y, 0, height - 1);
            for (int x = -border; x < width + border; ++x) {
                texels_[IndexOf(x, y)] = read(std::clamp(x, 0, width - 1), row);
            }
        }
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Border() const { return border_; }
    const Texel* Row(int y) const { return &texels_[IndexOf(0, y)]; }
    const Texel& At(int x, int y) const { return texels_[IndexOf(x, y)]; }

  private:
    size_t IndexOf(int x, int y) const {
        return static_cast<size_t>(y + border_) * side_ + static_cast<size_t>(x + border_);
    }

    int width_;
    int height_;
    int border_;
    int side_;
    std::vector<Texel> texels_;
};

// The filtered value of image (in frame's projection) at image point (x, y),
// texel i centred on i + 0.5, the filter stretched by stretch_u across and
// stretch_v down (1: not widened); every tap is held within the border.
template <class Kernel, class Texel>
inline FilteredValue SampleImageAt(const PaddedImage<Texel>& image, double x, double y,
                                   double stretch_u = 1, double stretch_v = 1) {
    if constexpr (std::is_same_v<Kernel, NearestKernel>) {
        const int column = std::clamp(FloorIndex(x), 0, image.Width() - 1);
        const int row = std::clamp(FloorIndex(y), 0, image.Height() - 1);
        return AsValue(image.At(column, row));
    } else {
        // A point just outside the image (a rounding) is held to the edge's centre.
        const double pu = std::clamp(x - 0.5, -0.5, image.Width() - 0.5);
        const double pv = std::clamp(y - 0.5, -0.5, image.Height() - 0.5);
        return FilterGridWidened<Kernel, Texel>(pu, pv, stretch_u, stretch_v,
                                                [&](int row) { return image.Row(row); });
    }
}

// A view image as its pictures, each grown by border: picture (i, j) holds
// texels from Start(i, width, across) to Start(i + 1, ...) across, and so down.
template <class Texel>
class PaddedView {
  public:
    // read(x, y) gives texel (x, y) of the whole image.
    template <class Read>
    PaddedView(const ViewFrame& frame, int border, Read read)
        : points_(frame),
          cells_(CellsOf(frame.projection)),
          cells_per_column_(static_cast<double>(cells_.across) / frame.width),
          cells_per_row_(static_cast<double>(cells_.down) / frame.height) {
        for (int i = 0; i <= cells_.across; ++i) {
            left_.push_back(Start(i, frame.width, cells_.across));
        }
        for (int j = 0; j <= cells_.down; ++j) {
            top_.push_back(Start(j, frame.height, cells_.down));
        }
        for (int j = 0; j < cells_.down; ++j) {
            const int top = Start(j, frame.height, cells_.down);
            const int bottom = Start(j + 1, frame.height, cells_.down);
            for (int i = 0; i < cells_.across; ++i) {
                const int left = Start(i, frame.width, cells_.across);
                const int right = Start(i + 1, frame.width, cells_.across);
                pictures_.emplace_back(std::max(1, right - left), std::max(1, bottom - top), border,
                                       [&](int x, int y) {
                                           const ViewTexel texel = points_.TexelStandingFor(
                                               std::min(left + x, frame.width - 1),
                                               std::min(top + y, frame.height - 1));
                                           return read(texel.x, texel.y);
                                       });
            }
        }
    }

    const ViewPoints& Points() const { return points_; }

    // The filtered value at image point (x, y), within the picture it lies in,
    // stretched as SampleImageAt is.
    template <class Kernel>
    FilteredValue At(double x, double y, double stretch_u = 1, double stretch_v = 1) const {
        return AtIn<Kernel>(PictureOf(x, y), x, y, stretch_u, stretch_v);
    }
    // At where the picture (x, y) lies in is known.
    template <class Kernel>
    FilteredValue AtIn(int picture, double x, double y, double stretch_u = 1,
                       double stretch_v = 1) const {
        const int i = picture % cells_.across;
        const int j = picture / cells_.across;
        return SampleImageAt<Kernel>(pictures_[static_cast<size_t>(picture)],
                                     x - left_[static_cast<size_t>(i)],
                                     y - top_[static_cast<size_t>(j)], stretch_u, stretch_v);
    }

    // The picture image point (x, y) lies in.
    int PictureOf(double x, double y) const {
        if (pictures_.size() == 1) {
            return 0;  // a whole image: no cells to tell apart
        }
        const int i = std::clamp(static_cast<int>(x * cells_per_column_), 0, cells_.across - 1);
        const int j = std::clamp(static_cast<int>(y * cells_per_row_), 0, cells_.down - 1);
        return j * cells_.across + i;
    }

  private:
    static int Start(int cell, int size, int cells) { return cell * size / cells; }

    ViewPoints points_;
    ViewCells cells_;
    double cells_per_column_;  // cells across over the width, and down over the height
    double cells_per_row_;
    std::vector<int> left_, top_;  // each picture's first column and row, and the end
    std::vector<PaddedImage<Texel>> pictures_;
};

// The view's value along d, transparent black where it shows nothing.
template <class Kernel, class Texel>
inline FilteredValue SampleView(const PaddedView<Texel>& view, const ViewDirection& d) {
    const std::optional<ViewPoint> point = view.Points().Of(d);
    if (!point) {
        return FilteredValue{};
    }
    return view.template At<Kernel>(point->x, point->y);
}

// The pixel's footprint on a view in its texels: the image points of
// d + across and d + down against p, d's point, within picture, p's (a
// neighbour the view does not show, or shows in another picture, spans
// nothing).
template <class Texel>
inline AxisSpans FootprintOnView(const PaddedView<Texel>& view, const ViewPoint& p, int picture,
                                 const ViewDirection& d, const ViewDirection& across,
                                 const ViewDirection& down) {
    const TexelPosition here{p.x, p.y};
    const auto neighbour = [&](const ViewDirection& step) {
        const std::optional<ViewPoint> q =
            view.Points().Of({d.x + step.x, d.y + step.y, d.z + step.z});
        if (!q || view.PictureOf(q->x, q->y) != picture) {
            return here;
        }
        return TexelPosition{q->x, q->y};
    };
    return SpansOf(here, neighbour(across), neighbour(down));
}

// SampleView with the filter widened by the pixel's footprint on the view
// (held to max_scale; nearest never widened). A view's texels are taken at
// their own spacing everywhere. The border must hold kSupport max_scale + 1
// texels.
template <class Kernel, class Texel>
inline FilteredValue SampleViewOver(const PaddedView<Texel>& view, const ViewDirection& d,
                                    const ViewDirection& across, const ViewDirection& down,
                                    double max_scale) {
    const std::optional<ViewPoint> point = view.Points().Of(d);
    if (!point) {
        return FilteredValue{};
    }
    if constexpr (std::is_same_v<Kernel, NearestKernel>) {
        return view.template At<Kernel>(point->x, point->y);
    } else {
        const int picture = view.PictureOf(point->x, point->y);
        const AxisSpans span = FootprintOnView(view, *point, picture, d, across, down);
        return view.template AtIn<Kernel>(picture, point->x, point->y,
                                          std::min(FilterStretch(span.u), max_scale),
                                          std::min(FilterStretch(span.v), max_scale));
    }
}
