// The nets: views whose image is pieces of flat or angular maps laid side by
// side, each piece's place and turn as v360 has it, so a file v360 wrote (or a
// streaming service stores) reads back in place. Every function works in v360's
// axes (x right, y down, z forward) and image points in pixels from the top
// left, texel i centred on i + 0.5.
#include "projection/view_nets.h"

#include <algorithm>
#include <cmath>

#include "projection/view_coordinates.h"

namespace view_nets {

namespace {

using view_coordinates::FromRightDownForward;
using view_coordinates::kPi;
using view_coordinates::PointAt;
using view_coordinates::RightDownForward;
using view_coordinates::UnitRightDownForward;

// The barrel's pieces keep a hundredth inside their edges (v360's scale), so
// a filter near a piece's edge reads what lies just beyond it on the sphere.
constexpr double kBarrelScale = 0.99;

double Sign(double a) { return a > 0 ? 1 : -1; }

}  // namespace

// ---- barrel: a panorama band of longitude all round and latitude from -45 to
// 45 degrees over the left four fifths; the up cap above the down cap in the
// last fifth.

std::optional<ViewDirection> BarrelDirection(const ViewShape& shape, double x, double y) {
    const int width = shape.frame.width;
    const int height = shape.frame.height;
    const int band_width = 4 * width / 5;
    if (x < band_width) {
        const double longitude = (2 * x / band_width - 1) * kPi / kBarrelScale;
        const double latitude = (2 * y / height - 1) * (kPi / 4) / kBarrelScale;
        return FromRightDownForward(std::cos(latitude) * std::sin(longitude), std::sin(latitude),
                                    std::cos(latitude) * std::cos(longitude));
    }
    const int cap_width = std::max(1, width / 5);
    const int cap_height = std::max(1, height / 2);
    const double across = (2 * (x - 4 * cap_width) / cap_width - 1) / kBarrelScale;
    if (y < cap_height) {
        const double down = (2 * y / cap_height - 1) / kBarrelScale;
        return FromRightDownForward(across, -1, down);
    }
    const double down = (2 * (y - cap_height) / cap_height - 1) / kBarrelScale;
    return FromRightDownForward(across, 1, -down);
}

std::optional<ViewPoint> BarrelPoint(const ViewShape& shape, const ViewDirection& d) {
    const RightDownForward v = UnitRightDownForward(d);
    const int width = shape.frame.width;
    const int height = shape.frame.height;
    const double longitude = std::atan2(v.x, v.z);
    const double latitude = std::asin(std::clamp(v.y, -1.0, 1.0));
    if (std::fabs(latitude) < kPi / 4) {
        const int band_width = 4 * width / 5;
        return ViewPoint{(longitude / kPi * kBarrelScale + 1) * band_width / 2,
                         (latitude / (kPi / 4) * kBarrelScale + 1) * height / 2};
    }
    const int cap_width = std::max(1, width / 5);
    const int cap_height = std::max(1, height / 2);
    const bool up = latitude < 0;
    const double across = (up ? -v.x : v.x) / v.y;
    const double down = -v.z / v.y;
    return ViewPoint{4 * cap_width + 0.5 * cap_width * (across * kBarrelScale + 1),
                     (up ? 0 : cap_height) + 0.5 * cap_height * (down * kBarrelScale + 1)};
}

// ---- barrelsplit: the front half of the band above the back half over the
// left two thirds; in the last third, four half caps: the front's top and
// bottom, the back's top and bottom, each half a cube face (v360 marks all but
// the inscribed disc's half unseen and draws it all the same: so here).

std::optional<ViewDirection> BarrelSplitDirection(const ViewShape& shape, double x, double y) {
    const double across = x / shape.frame.width;
    const double down = y / shape.frame.height;
    if (across < 2.0 / 3) {
        const double back = std::clamp(std::floor(down * 2), 0.0, 1.0);
        const double longitude = (1.5 * across - 0.5 - back) * kPi;
        const double latitude = (down - 0.25 - 0.5 * back) * kPi;
        return FromRightDownForward(std::cos(latitude) * std::sin(longitude), std::sin(latitude),
                                    std::cos(latitude) * std::cos(longitude));
    }
    const int face = std::clamp(static_cast<int>(std::floor(down * 4)), 0, 3);
    const double vertical = face == 1 || face == 3 ? 1 : -1;
    double u = across * 3 - 2;
    double v = 0;
    if (face < 2) {
        u = 1 - u;
        v = 0.5 - 2 * down + face;
    } else {
        v = down * 2 - 1.5 + 3 - face;
    }
    const double right = 0.5 - u;
    const double forward = (v - 0.5) * vertical;
    return FromRightDownForward(right, 0.5 * vertical, forward);
}

std::optional<ViewPoint> BarrelSplitPoint(const ViewShape& shape, const ViewDirection& d) {
    const RightDownForward v = UnitRightDownForward(d);
    const double width = shape.frame.width;
    const double height = shape.frame.height;
    const double longitude = std::atan2(v.x, v.z);
    const double latitude = std::asin(std::clamp(v.y, -1.0, 1.0));
    if (std::fabs(latitude) <= kPi / 4) {
        const bool back = longitude >= kPi / 2 || longitude < -kPi / 2;
        double u = std::fmod(longitude, kPi / 2) / (kPi / 2);
        if (back) {
            u = u >= 0 ? std::fmod(u - 1, 1.0) : std::fmod(u + 1, 1.0);
        }
        return ViewPoint{(u + 1) * width / 3,
                         (latitude / (kPi / 4) + 1) * height / 4 + (back ? height / 2 : 0)};
    }
    // A half cap: x / y across, z / y down, each turned to its place.
    double u = v.x / v.y;
    double w = v.z / v.y;
    double top = 0;
    if (v.z >= 0) {
        if (latitude <= 0) {  // the front's top
            u = -u;
            w = -w;
        } else {  // the front's bottom
            w = 1 - w;
            top = height / 4;
        }
    } else if (latitude <= 0) {  // the back's top
        top = height / 2;
    } else {  // the back's bottom
        u = -u;
        w = w + 1;
        top = 3 * height / 4;
    }
    return ViewPoint{2 * width / 3 + width / 6 * (u + 1), top + w * height / 4};
}

// ---- tetrahedron: four triangles, v360's net of them.

std::optional<ViewDirection> TetrahedronDirection(const ViewShape& shape, double x, double y) {
    const double u = x / shape.frame.width;
    const double v = y / shape.frame.height;
    return FromRightDownForward(u < 0.5 ? u * 4 - 1 : 3 - u * 4, 1 - v * 2,
                                2 * std::fabs(1 - std::fabs(1 - u * 2 + v)) - 1);
}

std::optional<ViewPoint> TetrahedronPoint(const ViewShape& shape, const ViewDirection& d) {
    const RightDownForward v = UnitRightDownForward(d);
    const double d0 = v.x + v.y - v.z;
    const double d1 = -v.x - v.y - v.z;
    const double d2 = v.x - v.y + v.z;
    const double d3 = -v.x + v.y + v.z;
    const double most = std::max({d0, d1, d2, d3});
    const double x = v.x / most;
    const double y = v.y / most;
    const double z = -v.z / most;
    const bool first =
        (x + y >= 0 && y + z >= 0 && -z - x <= 0) || (x + y <= 0 && -y + z >= 0 && z - x >= 0);
    const double u = first ? 0.25 * x + 0.25 : 0.75 - 0.25 * x;
    return ViewPoint{u * shape.frame.width, (0.5 - 0.5 * y) * shape.frame.height};
}

// ---- octahedron: the front half as a diamond in the middle, the back half
// folded out into the corners.

std::optional<ViewDirection> OctahedronDirection(const ViewShape& shape, double x, double y) {
    const double u = 2 * x / shape.frame.width - 1;
    const double v = 2 * y / shape.frame.height - 1;
    const double au = std::fabs(u);
    const double av = std::fabs(v);
    if (au + av > 1) {
        return FromRightDownForward((1 - av) * Sign(u), (1 - au) * Sign(v), 1 - (au + av));
    }
    return FromRightDownForward(u, v, 1 - (au + av));
}

std::optional<ViewPoint> OctahedronPoint(const ViewShape& shape, const ViewDirection& d) {
    const RightDownForward v = UnitRightDownForward(d);
    const double sum = std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z);
    double u = v.x / sum;
    double w = v.y / sum;
    if (v.z < 0) {
        const double old_u = u;
        u = (1 - std::fabs(w)) * Sign(old_u);
        w = (1 - std::fabs(old_u)) * Sign(w);
    }
    return PointAt(shape, std::clamp(u, -1.0, 1.0), std::clamp(w, -1.0, 1.0));
}

// ---- tsp: the truncated square pyramid, front face on the left half, the
// back a small square in the right half, the four sides as trapezia between.

std::optional<ViewDirection> PyramidDirection(const ViewShape& shape, double px, double py) {
    const double x = px / shape.frame.width;
    const double y = py / shape.frame.height;
    if (x < 0.5) {
        return FromRightDownForward(x * 4 - 1, y * 2 - 1, 1);
    }
    if (x >= 0.6875 && x < 0.8125 && y >= 0.375 && y < 0.625) {
        return FromRightDownForward(-(x - 0.6875) * 16 + 1, (y - 0.375) * 8 - 1, -1);
    }
    if (x < 0.6875 && ((y < 0.375 && y >= 2 * (x - 0.5)) || (y >= 0.375 && y < 0.625) ||
                       (y >= 0.625 && y <= 2 * (1 - x)))) {
        return FromRightDownForward(1, 2 * (y - 2 * x + 1) / (3 - 4 * x) - 1,
                                    -2 * (x - 0.5) / 0.1875 + 1);
    }
    if (x >= 0.8125 && ((y < 0.375 && x >= 1 - y / 2) || (y >= 0.375 && y < 0.625) ||
                        (y >= 0.625 && y <= 2 * x - 1))) {
        return FromRightDownForward(-1, 2 * (y + 2 * x - 2) / (4 * x - 3) - 1,
                                    2 * (x - 0.8125) / 0.1875 - 1);
    }
    if (y < 0.375) {
        return FromRightDownForward(2 * (1 - x - 0.5 * y) / (0.5 - y) - 1, -1,
                                    2 * (0.375 - y) / 0.375 - 1);
    }
    return FromRightDownForward(2 * (0.5 - x + 0.5 * y) / (y - 0.5) - 1, 1,
                                -2 * (1 - y) / 0.375 + 1);
}

std::optional<ViewPoint> PyramidPoint(const ViewShape& shape, const ViewDirection& d) {
    const RightDownForward v = UnitRightDownForward(d);
    const double ax = std::fabs(v.x);
    const double ay = std::fabs(v.y);
    const double az = std::fabs(v.z);
    // The cube face d meets, and where on it, -1 to 1 (v360's face axes).
    double u = 0;
    double w = 0;
    enum { kRight, kLeft, kUp, kDown, kFront, kBack } face;
    if (ay >= ax && ay >= az) {
        face = v.y < 0 ? kUp : kDown;
        u = v.y < 0 ? -v.x / v.y : v.x / v.y;
        w = -v.z / v.y;
    } else if (ax >= az) {
        face = v.x > 0 ? kRight : kLeft;
        u = -v.z / v.x;
        w = v.x > 0 ? v.y / v.x : -v.y / v.x;
    } else {
        face = v.z > 0 ? kFront : kBack;
        u = v.x / v.z;
        w = v.z > 0 ? v.y / v.z : -v.y / v.z;
    }
    u = (u + 1) * 0.5;
    w = (w + 1) * 0.5;
    double across = 0;
    double down = 0;
    switch (face) {
        case kUp:
            across = 0.1875 * w - 0.375 * u * w - 0.125 * u + 0.8125;
            down = 0.375 - 0.375 * w;
            break;
        case kFront:
            across = 0.5 * u;
            down = w;
            break;
        case kDown:
            across = 1 - 0.1875 * w - 0.5 * u + 0.375 * u * w;
            down = 1 - 0.375 * w;
            break;
        case kLeft:
            down = 0.25 * w + 0.75 * u * w - 0.375 * u + 0.375;
            across = 0.1875 * u + 0.8125;
            break;
        case kRight:
            down = 0.375 * u - 0.75 * u * w + w;
            across = 0.1875 * u + 0.5;
            break;
        case kBack:
            across = 0.125 * u + 0.6875;
            down = 0.25 * w + 0.375;
            break;
    }
    return ViewPoint{across * shape.frame.width, down * shape.frame.height};
}

}  // namespace view_nets
