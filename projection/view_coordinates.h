// The coordinates every row of the table of views works in: v360's axes (x
// right, y down, z forward) and the view's, an image point as -1 to 1 across
// and down, and its reaches (the fields of view's measures). Shared by the
// rows' functions (view_table.cpp, view_nets.cpp).
#pragma once

#include <cmath>
#include <optional>

#include "projection/view_row.h"

namespace view_coordinates {

constexpr double kPi = 3.14159265358979323846;

// v360's axes (x right, y down, z forward) into the view's.
inline ViewDirection FromRightDownForward(double x, double y, double z) { return {-x, -y, -z}; }

// A direction in v360's axes, of unit length (0 for a zero direction).
struct RightDownForward {
    double x, y, z;
};
inline RightDownForward UnitRightDownForward(const ViewDirection& d) {
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const double per = length > 0 ? 1 / length : 0;
    return {-d.x * per, -d.y * per, -d.z * per};
}

// Image point (x, y) of a one-picture image, -1 to 1 each way, and its reaches.
struct Reaches {
    double u, v, across, down;
};
inline Reaches ReachesAt(const ViewShape& shape, double x, double y) {
    const double u = 2 * x / shape.frame.width - 1;
    const double v = 2 * y / shape.frame.height - 1;
    return {u, v, u * shape.reach_across, v * shape.reach_down};
}

// The image point of (u, v), -1 to 1 each way, or nothing outside the image.
inline std::optional<ViewPoint> PointAt(const ViewShape& shape, double u, double v) {
    if (!(std::fabs(u) <= 1 && std::fabs(v) <= 1)) {
        return std::nullopt;
    }
    return ViewPoint{(u + 1) * shape.frame.width / 2, (v + 1) * shape.frame.height / 2};
}

}  // namespace view_coordinates
