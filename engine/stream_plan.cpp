// The plan of one plane geometry: each output sample's direction, turn,
// input position and footprint worked out once, and its taps resolved into
// the input plane's samples; then the weighted sums of every frame.
#include "engine/stream_plan.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

#include "engine/parallel_pass.h"
#include "projection/equirect_projection.h"
#include "projection/view_projections.h"
#include "projection/view_rotation.h"
#include "sampling/footprint.h"
#include "sampling/sample_filter.h"
#include "sampling/view_reads.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The phases of a plain block's weights: positions to 1/1024 texel, well
// under what 16-bit samples resolve.
constexpr int kPhases = 1024;

}  // namespace

// A side's geometry, its constants worked out once: the direction of a point
// of its plane (in its pixels, texel i from i to i + 1) and the point of a
// direction, the picture a point lies in and the input sample a tap reads.
class SideGeometry {
  public:
    // A panorama is one picture, one cell across and down, so PictureOf gives 0 for it and Left,
    // Top and the picture sizes cover the whole plane; a view takes the cells its projection has.
    explicit SideGeometry(const PlaneSide& side)
        : side_(side),
          width_(side.frame.width),
          height_(side.frame.height),
          directions_(side.frame, 1),
          points_(side.frame),
          cells_(side.panorama ? ViewCells{1, 1} : CellsOf(side.frame.projection)) {}

    const PlaneSide& Side() const { return side_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Panorama() const { return side_.panorama; }

    // For a panorama, x over the width is one turn of longitude and y over the height the polar
    // angle from 0 to pi, measured from +y: row 0 looks at (0, 1, 0), and on the middle row x =
    // width / 4 looks along +x.
    std::optional<ViewDirection> DirectionAt(double x, double y) const {
        if (!side_.panorama) {
            return directions_.At(x, y);
        }
        // Pixel column x looks a quarter turn past its sample (PanoramaColumn).
        const double lon = -2 * kPi * (x / width_ - 0.25);
        const double polar = kPi * y / height_;
        const double ring = std::sin(polar);
        return ViewDirection{std::cos(lon) * ring, std::cos(polar), std::sin(lon) * ring};
    }

    // The inverse of DirectionAt for a panorama: the quarter turn is added back and an x at or
    // past the width folded back by one width. A view gives no point for a direction its frame
    // does not show.
    std::optional<ViewPoint> PointOf(const ViewDirection& d) const {
        if (!side_.panorama) {
            return points_.Of(d);
        }
        const PanoramaPoint p = PanoramaPointOf(d);
        double x = (p.turn + 0.25) * width_;
        if (x >= width_) {
            x -= width_;
        }
        return ViewPoint{x, p.down * height_};
    }

    // Cells are numbered row by row, and the clamp keeps a point on the right or bottom edge in
    // the last cell: with 3 cells across a 300-wide plane, x = 150 falls in cell 1.
    int PictureOf(const ViewPoint& p) const {
        const int i =
            std::clamp(static_cast<int>(p.x * cells_.across / width_), 0, cells_.across - 1);
        const int j = std::clamp(static_cast<int>(p.y * cells_.down / height_), 0, cells_.down - 1);
        return j * cells_.across + i;
    }
    // Cell boundaries are cell * size / cells in whole pixels: a 1000-wide plane of 3 cells starts
    // them at 0, 333 and 666, so the last is 334 wide.
    int Left(int picture) const { return Start(picture % cells_.across, width_, cells_.across); }
    int Top(int picture) const { return Start(picture / cells_.across, height_, cells_.down); }
    int PictureWidth(int picture) const {
        const int i = picture % cells_.across;
        return std::max(1, Start(i + 1, width_, cells_.across) - Start(i, width_, cells_.across));
    }
    int PictureHeight(int picture) const {
        const int j = picture / cells_.across;
        return std::max(1, Start(j + 1, height_, cells_.down) - Start(j, height_, cells_.down));
    }

    // The sample a filter's tap (u, v) of picture reads, in the picture's
    // texels: a view's picture grown by its edge texels (each standing for
    // the one a lens's rim gives), a panorama wrapped and reflected across
    // its poles half a turn away.
    int32_t SampleOfTap(int picture, int u, int v) const {
        // Each pass reflects v across the nearer pole and moves u half a turn: with height 512, v
        // = -2 becomes 1 and v = 513 becomes 510. The loop repeats for taps more than a height
        // outside.
        if (side_.panorama) {
            while (v < 0 || v >= height_) {
                v = v < 0 ? -1 - v : 2 * height_ - 1 - v;
                u += width_ / 2;
            }
            u %= width_;
            if (u < 0) {
                u += width_;
            }
            return v * width_ + u;
        }
        // A view's tap is first held inside its picture, so the picture's edge texels repeat, and
        // only then placed in the plane.
        const int x = std::clamp(u, 0, PictureWidth(picture) - 1) + Left(picture);
        const int y = std::clamp(v, 0, PictureHeight(picture) - 1) + Top(picture);
        const ViewTexel texel =
            points_.TexelStandingFor(std::min(x, width_ - 1), std::min(y, height_ - 1));
        return texel.y * width_ + texel.x;
    }

    // The sample tap (u, v) of picture is where it lies within the picture,
    // or -1 beyond it.
    int32_t OwnSample(int picture, int u, int v) const {
        if (side_.panorama) {
            // Unlike SampleOfTap, nothing is wrapped, reflected or held to an edge; MakeRow
            // compares the two to tell whether a block's taps are its own samples.
            return u >= 0 && u < width_ && v >= 0 && v < height_ ? v * width_ + u : -1;
        }
        if (u < 0 || v < 0 || u >= PictureWidth(picture) || v >= PictureHeight(picture)) {
            return -1;
        }
        return (Top(picture) + v) * width_ + Left(picture) + u;
    }

    // The texel position of point p within picture (texel i centred on i),
    // held to the picture's edge centres as a view's reads are.
    TexelPosition TexelIn(int picture, const ViewPoint& p) const {
        // Subtracting 0.5 moves texel centres onto whole numbers, and the shift puts the position
        // in the plane's own samples; a view's position is then made relative to its picture.
        const double u = p.x - 0.5 - side_.shift_x;
        const double v = p.y - 0.5 - side_.shift_y;
        if (side_.panorama) {
            return {u, v};
        }
        return {std::clamp(u - Left(picture), -0.5, PictureWidth(picture) - 0.5),
                std::clamp(v - Top(picture), -0.5, PictureHeight(picture) - 0.5)};
    }

    // The spacing of the side's own texels (radians), as the still pass takes it.
    double OwnAngle() const {
        // A panorama's texels share a full turn over its width: 4096 wide gives about 0.0015
        // radians each.
        return side_.panorama ? 2 * kPi / width_ : CentrePixelAngle(side_.frame);
    }

    // How far a filter at p (a position from TexelIn) widens for a pixel whose
    // neighbours across and down are seen at p_across and p_down.
    AxisSpans Stretch(const TexelPosition& p, const TexelPosition& p_across,
                      const TexelPosition& p_down) const {
        const AxisSpans span = SpansOf(p, p_across, p_down);
        if (!side_.panorama) {
            return {FilterStretch(span.u), FilterStretch(span.v)};
        }
        // Across a panorama the filter may widen further by one over the ring's radius at row p.v,
        // so rows nearer a pole allow more texels across; the radius is held to at least 1e-3 so a
        // pole row does not divide by zero.
        const double ring = std::max(std::sin(kPi * (p.v + 0.5) / height_), 1e-3);
        return {FilterStretch(span.u, kCoveredTexels / ring), FilterStretch(span.v)};
    }

  private:
    static int Start(int cell, int size, int cells) { return cell * size / cells; }

    PlaneSide side_;
    int width_;
    int height_;
    ViewDirections directions_;
    ViewPoints points_;
    ViewCells cells_;
};

namespace {

// The caller truncates the result to its sample type, so adding 0.5 rounds to nearest and the
// bounds land on 0 and most: with most 255, 254.7 gives 255, 300 gives 255 and -3 gives 0.
float Round(float value, int most) {
    return std::clamp(value + 0.5f, 0.0f, static_cast<float>(most) + 0.5f);
}

}  // namespace

// For each target pixel of row y, n x n subsamples each find their direction, turn it, find where
// the source shows it and gather the filter's taps there. A pixel whose one subsample reads a
// block untouched by borders keeps a Block; every other pixel appends its taps and black weight to
// the row's OwnTaps.
template <class Kernel>
void PlanePlan::MakeRow(const SideGeometry& source, const SideGeometry& target,
                        const SamplingOptions& sampling, double max_scale, int y) {
    const int n = sampling.supersample;
    const bool turned = IsTurned(sampling.turn);
    const ViewRotation rotation(sampling.turn);
    constexpr bool kWidens = !std::is_same_v<Kernel, NearestKernel>;
    // Each row writes only its own OwnTaps and its own slots of blocks_, so strips made on
    // different threads touch separate data; start opens with 0 so pixel k's taps run from
    // start[k] to start[k + 1].
    OwnTaps& own = own_[static_cast<size_t>(y)];
    own.start.push_back(0);
    const auto turn = [&](std::optional<ViewDirection> d) {
        if (d && turned) {
            d = rotation.Apply(*d);
        }
        return d;
    };
    std::vector<std::pair<int32_t, float>> taps;
    for (int x = 0; x < target_width_; ++x) {
        taps.clear();
        float black = 0;
        // Only an unsupersampled pixel can be a plain block, since a Block holds one position's
        // taps.
        bool plain = n == 1;
        // Each subsample's share of the pixel: n = 2 gives four subsamples of 0.25, centred at
        // offsets 0.25 and 0.75 on each axis.
        const float share = 1.0f / static_cast<float>(n * n);
        Block block{0, 0, 0};
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                const double px = x + (i + 0.5) / n + target.Side().shift_x;
                const double py = y + (j + 0.5) / n + target.Side().shift_y;
                const std::optional<ViewDirection> d = turn(target.DirectionAt(px, py));
                const std::optional<ViewPoint> point = d ? source.PointOf(*d) : std::nullopt;
                if (!point) {
                    black += share;
                    plain = false;
                    continue;
                }
                const int picture = source.PictureOf(*point);
                const TexelPosition p = source.TexelIn(picture, *point);
                double stretch_u = 1;
                double stretch_v = 1;
                if constexpr (kWidens) {
                    if (max_scale > 1) {
                        // The footprint: where the neighbours a sample across and down are seen.
                        const auto neighbour = [&](double qx, double qy) {
                            const std::optional<ViewDirection> e = turn(target.DirectionAt(qx, qy));
                            const std::optional<ViewPoint> q =
                                e ? source.PointOf(*e) : std::nullopt;
                            // A neighbour that is unseen or lies in another picture is taken to be
                            // p itself, so no distance across a picture's border enters the
                            // footprint.
                            if (!q || source.PictureOf(*q) != picture) {
                                return p;
                            }
                            TexelPosition t = source.TexelIn(picture, *q);
                            if (source.Panorama()) {  // the nearer way round
                                const double w = source.Width();
                                // With width 4096, p.u = 4095 and t.u = 1 lie 4094 apart, more
                                // than half a width, so t.u becomes 4097, two texels from p.
                                t.u += t.u - p.u > w / 2 ? -w : p.u - t.u > w / 2 ? w : 0;
                            }
                            return t;
                        };
                        const AxisSpans stretch = source.Stretch(p, neighbour(px + 1.0 / n, py),
                                                                 neighbour(px, py + 1.0 / n));
                        stretch_u = std::min(stretch.u, max_scale);
                        stretch_v = std::min(stretch.v, max_scale);
                    }
                }
                float wu[kMaxWideTaps];
                float wv[kMaxWideTaps];
                int taps_u = Kernel::kTaps;
                int taps_v = Kernel::kTaps;
                int first_u = 0;
                int first_v = 0;
                // Only a plain, unwidened pixel takes a block; its phase is the quantized
                // fraction, so 10.3 becomes 10547/1024 and phase 307.
                if (plain && stretch_u <= 1 && stretch_v <= 1) {
                    // The position to the table's phases, so the block's weights are the table's.
                    const double qu = std::round(p.u * kPhases) / kPhases;
                    const double qv = std::round(p.v * kPhases) / kPhases;
                    first_u = Kernel::First(qu, wu);
                    first_v = Kernel::First(qv, wv);
                    block.phase_u = static_cast<uint16_t>(
                        std::lround((qu - FloorIndex(qu)) * kPhases) % kPhases);
                    block.phase_v = static_cast<uint16_t>(
                        std::lround((qv - FloorIndex(qv)) * kPhases) % kPhases);
                } else if constexpr (kWidens) {
                    first_u = WideFirst<Kernel>(p.u, stretch_u, wu, &taps_u);
                    first_v = WideFirst<Kernel>(p.v, stretch_v, wv, &taps_v);
                    plain = false;
                } else {
                    first_u = Kernel::First(p.u, wu);
                    first_v = Kernel::First(p.v, wv);
                }
                // The first tap's resolved sample becomes the block's origin; it is used only when
                // the pixel stays plain.
                const int32_t origin = source.SampleOfTap(picture, first_u, first_v);
                if (plain) {
                    // A block whose corners read themselves reads itself throughout: a
                    // picture, the panorama and a lens's circle are convex.
                    for (const auto& [a, b] :
                         {std::pair{0, 0}, std::pair{taps_u - 1, 0}, std::pair{0, taps_v - 1},
                          std::pair{taps_u - 1, taps_v - 1}}) {
                        // A corner beyond the picture, or one that SampleOfTap moves elsewhere,
                        // turns the pixel to taps of its own.
                        const int32_t own = source.OwnSample(picture, first_u + a, first_v + b);
                        plain = plain && own >= 0 &&
                                own == source.SampleOfTap(picture, first_u + a, first_v + b);
                    }
                }
                if (!plain) {
                    for (int b = 0; b < taps_v; ++b) {
                        for (int a = 0; a < taps_u; ++a) {
                            // Each tap's weight is the product of its two axes' weights times the
                            // subsample's share; taps of different subsamples that read the same
                            // sample stay separate entries.
                            taps.emplace_back(source.SampleOfTap(picture, first_u + a, first_v + b),
                                              wu[a] * wv[b] * share);
                        }
                    }
                }
                block.first = origin;
            }
        }
        Block& made = blocks_[static_cast<size_t>(y) * target_width_ + x];
        if (plain) {
            made = block;
            continue;
        }
        // Own pixels are numbered by their order in the row: the row's third such pixel (number 2)
        // gets first = -3, and ApplyRows recovers 2 as -1 - first.
        made = {-1 - static_cast<int32_t>(own.black.size()), 0, 0};
        for (const auto& [sample, weight] : taps) {
            own.sample.push_back(sample);
            own.weight.push_back(weight);
        }
        own.start.push_back(static_cast<uint32_t>(own.sample.size()));
        // The pixel's black weight is the share of subsamples that saw nothing: with n = 2 and one
        // unseen, 0.25.
        own.black.push_back(black);
    }
}

PlanePlan::PlanePlan(const PlaneSide& source, const PlaneSide& target, const SamplingOptions& asked,
                     int jobs)
    : source_width_(source.frame.width),
      source_height_(source.frame.height),
      target_width_(target.frame.width),
      target_height_(target.frame.height) {
    const SideGeometry source_geometry(source);
    const SideGeometry target_geometry(target);
    const double target_angle = target_geometry.OwnAngle();
    const double source_angle = source_geometry.OwnAngle();
    // Between two panoramas the sampling asked for is adjusted by SamplingBetweenWholeImages from
    // both sides' texel angles; otherwise it is used as asked.
    const SamplingOptions sampling =
        source.panorama && target.panorama
            ? SamplingBetweenWholeImages(asked, target_angle, source_angle)
            : asked;
    // max_scale bounds how far MakeRow may widen a filter; the target's angle is divided by the
    // supersampling, as each subsample covers that much less.
    const double max_scale =
        WidestStretch(sampling.filter, target_angle / sampling.supersample, source_angle);
    blocks_.resize(static_cast<size_t>(target_width_) * target_height_);
    own_.resize(static_cast<size_t>(target_height_));
    // The phase table holds, for each of the 1024 fractions, the kernel's taps_ weights at that
    // fraction: phase 512 holds the weights at half a texel.
    VisitFilterKernel(sampling.filter, [&]<class Kernel>() {
        taps_ = Kernel::kTaps;
        phases_.resize(static_cast<size_t>(kPhases) * taps_);
        for (int phase = 0; phase < kPhases; ++phase) {
            Kernel::First(static_cast<double>(phase) / kPhases,
                          &phases_[static_cast<size_t>(phase) * taps_]);
        }
        // Rows are split into strips over jobs threads; the two geometries are shared by every
        // strip and only read.
        RunInRowStrips(target_height_, jobs, [&](int row_begin, int row_end) {
            for (int y = row_begin; y < row_end; ++y) {
                MakeRow<Kernel>(source_geometry, target_geometry, sampling, max_scale, y);
            }
        });
    });
}

// Every pixel with taps of its own adds one entry to its row's black list, so the lists' lengths
// count them.
long long PlanePlan::ExplicitPixels() const {
    long long count = 0;
    for (const OwnTaps& row : own_) {
        count += static_cast<long long>(row.black.size());
    }
    return count;
}

template <class Sample, int kTaps>
void PlanePlan::ApplyRows(const Sample* source, Sample* target, int row_begin, int row_end,
                          int black, int most) const {
    // A block's rows of taps lie one source row apart, so the row pointer steps by the source
    // width.
    const size_t pitch = static_cast<size_t>(source_width_);
    const int taps = kTaps > 0 ? kTaps : taps_;
    for (int y = row_begin; y < row_end; ++y) {
        const Block* blocks = &blocks_[static_cast<size_t>(y) * target_width_];
        const OwnTaps& own = own_[static_cast<size_t>(y)];
        Sample* out = target + static_cast<size_t>(y) * target_width_;
        for (int x = 0; x < target_width_; ++x) {
            const Block block = blocks[x];
            float sum = 0;
            // A plain block's sum is separable over a taps x taps square from block.first: each
            // row of taps is weighted across by the phase_u weights, and the row sums down by the
            // phase_v weights.
            if (block.first >= 0) {
                const float* wu = &phases_[static_cast<size_t>(block.phase_u) * taps];
                const float* wv = &phases_[static_cast<size_t>(block.phase_v) * taps];
                const Sample* row = source + block.first;
                for (int b = 0; b < taps; ++b, row += pitch) {
                    float line = 0;
                    for (int a = 0; a < taps; ++a) {
                        line += wu[a] * static_cast<float>(row[a]);
                    }
                    sum += wv[b] * line;
                }
            } else {
                // The pixel's number is decoded from first, its own weighted samples summed, and
                // black added by the weight of its unseen subsamples.
                const size_t pixel = static_cast<size_t>(-1 - block.first);
                for (uint32_t t = own.start[pixel]; t < own.start[pixel + 1]; ++t) {
                    sum += own.weight[t] * static_cast<float>(source[own.sample[t]]);
                }
                sum += own.black[pixel] * static_cast<float>(black);
            }
            out[x] = static_cast<Sample>(Round(sum, most));
        }
    }
}

template <class Sample>
void PlanePlan::Apply(const Sample* source, Sample* target, int row_begin, int row_end, int black,
                      int most) const {
    // Tap counts 1, 2, 4 and 6 get loops with fixed bounds.
    switch (taps_) {
        case 1:
            return ApplyRows<Sample, 1>(source, target, row_begin, row_end, black, most);
        case 2:
            return ApplyRows<Sample, 2>(source, target, row_begin, row_end, black, most);
        case 4:
            return ApplyRows<Sample, 4>(source, target, row_begin, row_end, black, most);
        case 6:
            return ApplyRows<Sample, 6>(source, target, row_begin, row_end, black, most);
        default:
            break;
    }
    // Any other kernel's width, its loop bounds at run time.
    ApplyRows<Sample, 0>(source, target, row_begin, row_end, black, most);
}

// Apply is built here for 8-bit and 16-bit sample planes.
template void PlanePlan::Apply<uint8_t>(const uint8_t*, uint8_t*, int, int, int, int) const;
template void PlanePlan::Apply<uint16_t>(const uint16_t*, uint16_t*, int, int, int, int) const;
