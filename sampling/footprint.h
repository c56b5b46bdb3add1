// The footprint of an output pixel on an input, and how far it widens a
// filter. The footprint comes from finite differences: the input positions
// (in the input's texels) of the pixel's direction and of its neighbours'
// across and down, each input in its own chart (a cube face's plane, the
// panorama's columns and rows, a view's picture), so it holds for every pair
// of projections and both axes. A filter is widened only by the part of the
// footprint beyond what its input's texels already cover: a texel covers
// kCoveredTexels texels of the input's own spacing (its coarsest, the spacing
// at a face centre or on the panorama's equator), so where an input is finer
// than its own spacing (a face near its edges, a panorama near its poles) the
// texels are taken to carry no finer detail than that spacing, and a filter
// is not widened over them.
#pragma once

#include <algorithm>
#include <cmath>

#include "sampling/filter_grid.h"
#include "sampling/sample_filter.h"

// The texels an output pixel spans along an input's two axes.
struct AxisSpans {
    double u;
    double v;
};

// A position on an input, in its texels.
struct TexelPosition {
    double u;
    double v;
};

// The spans of a pixel at p whose neighbours across and down lie at
// p_across and p_down: the length of the gradient of each input axis over the
// output's pixel grid. A neighbour the input cannot place (another face,
// another picture, nothing seen) is given as p itself and spans nothing.
// (The plain root of the sum of squares: std::hypot's care against overflow
// costs as much as a filtered read, and spans of texels never come near it.)
inline AxisSpans SpansOf(const TexelPosition& p, const TexelPosition& p_across,
                         const TexelPosition& p_down) {
    const double uu = p_across.u - p.u;
    const double ud = p_down.u - p.u;
    const double vu = p_across.v - p.v;
    const double vd = p_down.v - p.v;
    return {std::sqrt(uu * uu + ud * ud), std::sqrt(vu * vu + vd * vd)};
}

// What a plain filter already covers, in texels of an input's own spacing:
// its texels are averages over their cells and it reaches about a texel each
// side. Widening from less blurs more than the pixel's own average does (a
// 512 face into a 2048 x 1024 panorama lost 1 dB on the seams that way), and
// a little over pi / 2 keeps the plain filter for a panorama of width 2 s
// read from faces of size s (pi / 2 face-centre texels a pixel), the way back
// of a panorama's round trip through faces a quarter its width, where the
// plain filter's taps at the pixel's centre are already its mean.
constexpr double kCoveredTexels = 1.6;

// How far a filter is stretched for a pixel spanning span texels along one
// axis where the plain filter covers covered texels:
// sqrt(span^2 - covered^2), at least 1.
inline double FilterStretch(double span, double covered = kCoveredTexels) {
    const double beyond = span * span - covered * covered;
    return beyond > 1 ? std::sqrt(beyond) : 1;
}

// The widest stretch any pixel of an output can ask for, held to
// kMaxFilterScale: 1 (never widened) when the output's coarsest pixel
// (output_angle, in radians, both axes) is no coarser than what the input's
// texels of input_angle cover, and the cap otherwise (the input's local
// spacing may be far finer than its own near a pole or a face edge).
inline double WidestStretch(SampleFilter filter, double output_angle, double input_angle) {
    if (filter == SampleFilter::kNearest) {
        return 1;
    }
    // A pixel's footprint along one input axis gathers both of its own axes.
    const double most_span = std::sqrt(2.0) * output_angle / input_angle;
    return FilterStretch(most_span) > 1 ? kMaxFilterScale : 1;
}

// The border a grown input needs for filter stretched up to max_scale.
inline int WideBorder(SampleFilter filter, double max_scale) {
    if (max_scale <= 1) {
        return FilterReach(filter);
    }
    const int support =
        VisitFilterKernel(filter, []<class Kernel>() { return KernelSupport<Kernel>(); });
    return static_cast<int>(std::ceil(support * max_scale)) + 1;
}

// Kernel at (pu, pv) in the grid row(v) gives, stretched by stretch_u across
// and stretch_v down: FilterGrid's value exactly where neither is stretched.
// The grid must hold kSupport stretch + 1 texels beyond the position.
template <class Kernel, class Texel, class RowOf>
inline FilteredValue FilterGridWidened(double pu, double pv, double stretch_u, double stretch_v,
                                       RowOf row) {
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

// The sampling a pass between two images that show every direction (cube
// maps and panoramas) runs with: where the output is finer than the input,
// its pixels (output_angle apart) under three quarters of the input's own
// spacing (input_angle; a panorama 4 s wide, as fine as faces of size s,
// samples their centres at pi / 4 of it), a filter's supersamples all read
// within the same texels and their mean only blurs what the filter
// reconstructs, so a filter reads one sample per pixel there. Nearest keeps
// its samples, which soften its texels' edges; views keep theirs, which
// soften the edges of what they show.
inline SamplingOptions SamplingBetweenWholeImages(SamplingOptions asked, double output_angle,
                                                  double input_angle) {
    constexpr double kFiner = 0.75;
    if (asked.filter != SampleFilter::kNearest && output_angle < kFiner * input_angle) {
        asked.supersample = 1;
    }
    return asked;
}
