// The questions asked of a view projection, answered by its row: its names,
// its fields of view and pictures, its frame, and the direction and point
// tables of a pass, each with the row's functions chosen once.
#include "projection/view_projections.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

double Radians(double degrees) { return degrees * kPi / 180; }
double Degrees(double radians) { return radians * 180 / kPi; }

}  // namespace

const ViewRow* FindViewRow(ViewProjection projection) {
    const std::span<const ViewRow> table = ViewTable();
    const auto index = static_cast<size_t>(projection);
    // A value cast from an integer past the table's end gets null, not an out-of-range read.
    return index < table.size() ? &table[index] : nullptr;
}

// Unlike FindViewRow, there is no bounds check, so the caller must pass a value that has a row.
const ViewRow& RowOf(ViewProjection projection) {
    return ViewTable()[static_cast<size_t>(projection)];
}

const char* ViewProjectionName(ViewProjection projection) {
    const ViewRow* row = FindViewRow(projection);
    return row ? row->names[0] : "?";
}

std::optional<ViewProjection> ViewProjectionNamed(std::string_view name) {
    const std::span<const ViewRow> table = ViewTable();
    for (size_t i = 0; i < table.size(); ++i) {
        // Every slot of names is tried, null ones skipped; the first row holding the word wins.
        for (const char* word : table[i].names) {
            if (word && name == word) {
                return static_cast<ViewProjection>(i);
            }
        }
    }
    return std::nullopt;
}

std::vector<ViewProjection> AllViewProjections() {
    std::vector<ViewProjection> all;
    for (size_t i = 0; i < ViewTable().size(); ++i) {
        all.push_back(static_cast<ViewProjection>(i));
    }
    return all;
}

bool TakesFieldOfView(ViewProjection projection) { return RowOf(projection).takes_fov; }

ViewCells CellsOf(ViewProjection projection) { return RowOf(projection).cells; }

double DefaultFieldOfView(ViewProjection projection) { return RowOf(projection).default_fov; }

int FaceSizeFromWidth(ViewProjection projection, int width) {
    // The max keeps a face at least one texel wide: width 3 over 4 faces across gives 0, raised to
    // 1.
    return std::max(1, width / RowOf(projection).faces_across);
}

ViewFrame FrameOf(ViewProjection projection, int width, int height,
                  const FieldOfViewRequest& request) {
    const ViewRow& row = RowOf(projection);
    ViewFrame frame{projection, width, height, row.fixed_h_fov, row.fixed_v_fov};
    // A row that takes no field of view keeps its fixed angles whatever the request asks.
    if (!row.takes_fov) {
        return frame;
    }
    const ViewMeasure& measure_across = row.across;
    const ViewMeasure& measure_down = row.down;
    // The aspect is a picture's (a dual fisheye's: one lens, half the image).
    const double w = width / static_cast<double>(row.cells.across);
    const double h = height / static_cast<double>(row.cells.down);
    // The reach across and down are in the ratio of the sides (square pixels
    // at the centre), both measures of one unit when they are alike.
    double across = 0;
    double down = 0;
    // When both angles are given, they are taken as they are and the measures are never applied.
    if (request.horizontal && request.vertical) {
        frame.h_fov = *request.horizontal;
        frame.v_fov = *request.vertical;
        return frame;
    }
    // Vertical wins over the diagonal; the horizontal reach follows from the picture's aspect in
    // reach units.
    if (request.vertical) {
        down = measure_down.reach_of(Radians(*request.vertical) / 2);
        across = down * w / h;
    } else if (request.diagonal && !request.horizontal) {
        // The diagonal's reach shared out as the diagonal's sides.
        const double diagonal = measure_across.reach_of(Radians(*request.diagonal) / 2);
        // For w = 1600 and h = 900 the hypotenuse is about 1835.8, so across gets about 0.872 and
        // down about 0.490 of the diagonal's reach.
        across = diagonal * w / std::hypot(w, h);
        down = diagonal * h / std::hypot(w, h);
    } else {
        // With nothing asked, the row's default horizontal angle is used.
        across = measure_across.reach_of(Radians(request.horizontal.value_or(row.default_fov)) / 2);
        down = across * h / w;
    }
    // Cylindrical: the angle across and the tangent down change alike at the centre.
    frame.h_fov = Degrees(2 * measure_across.angle_of(across));
    frame.v_fov = Degrees(2 * measure_down.angle_of(down));
    return frame;
}

ViewShape ShapeOf(const ViewFrame& frame) {
    const ViewRow& row = RowOf(frame.projection);
    ViewShape shape{};
    shape.frame = frame;
    shape.reach_across = row.across.reach_of(Radians(frame.h_fov) / 2);
    shape.reach_down = row.down.reach_of(Radians(frame.v_fov) / 2);
    shape.per_reach_across = 1 / shape.reach_across;
    shape.per_reach_down = 1 / shape.reach_down;
    // Half the larger angle in radians, capped at pi.
    shape.limit = std::min(Radians(std::max(frame.h_fov, frame.v_fov)) / 2, kPi);
    shape.lens_width = frame.width / static_cast<double>(row.cells.across);
    // The circle's radius in pixels is the smaller of the two that the limit fits across and down;
    // it is 1 when either reach is not positive.
    shape.radius = shape.reach_across > 0 && shape.reach_down > 0
                       ? std::min(shape.lens_width / 2 * shape.limit / shape.reach_across,
                                  frame.height / 2.0 * shape.limit / shape.reach_down)
                       : 1;
    shape.per_half_lens_width = 2 / shape.lens_width;
    shape.per_half_height = 2 / static_cast<double>(frame.height);
    return shape;
}

std::optional<ViewDirection> ViewDirectionOf(const ViewFrame& frame, double x, double y) {
    // ShapeOf is worked out on every call; ViewDirections avoids repeating it across a pass.
    return RowOf(frame.projection).direction(ShapeOf(frame), x, y);
}

ViewDirections::ViewDirections(const ViewFrame& frame, int n)
    : shape_(ShapeOf(frame)),
      n_(n),
      direction_(RowOf(frame.projection).direction),
      combine_(RowOf(frame.projection).combine) {
    const ViewRow& row = RowOf(frame.projection);
    if (!combine_) {
        return;
    }
    // A separable row gets width × n column values at (c + 0.5) / n: for n = 2 and width 4, these
    // are 0.25, 0.75, … 3.75. Rows are handled the same way.
    for (int c = 0; c < frame.width * n; ++c) {
        columns_.push_back(row.column(shape_, (c + 0.5) / n));
    }
    for (int r = 0; r < frame.height * n; ++r) {
        rows_.push_back(row.row(shape_, (r + 0.5) / n));
    }
}

std::optional<ViewPoint> ViewPointOf(const ViewFrame& frame, const ViewDirection& d) {
    // A ViewPoints is built for each call, so the shape is recomputed each time.
    return ViewPoints(frame).Of(d);
}

// The row's point and standing_for functions are looked up once here, so Of and TexelStandingFor
// skip the table.
ViewPoints::ViewPoints(const ViewFrame& frame)
    : shape_(ShapeOf(frame)),
      point_(RowOf(frame.projection).point),
      standing_for_(RowOf(frame.projection).standing_for) {}
