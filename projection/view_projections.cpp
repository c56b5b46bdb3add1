// The four view projections, each one function out (point to direction) and
// one back (direction to point). Every one works in coordinates from -1 to 1
// across the image (left to right) and down it (top to bottom), and in the
// axes of ffmpeg v360 (x right, y down, z forward), turned into the view's at
// the end; so a view matches v360's of the same name, pixel centres aside.
#include "projection/view_projections.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

double Radians(double degrees) { return degrees * kPi / 180; }
double Degrees(double radians) { return radians * 180 / kPi; }

// v360's axes (x right, y down, z forward) and the view's.
ViewDirection FromRightDownForward(double x, double y, double z) { return {-x, -y, -z}; }

struct Names {
    ViewProjection projection;
    const char* name;
};
constexpr Names kNames[] = {{ViewProjection::kFlat, "flat"},
                            {ViewProjection::kFisheye, "fisheye"},
                            {ViewProjection::kCylindrical, "cylindrical"},
                            {ViewProjection::kMercator, "mercator"}};

// How far the image reaches from its centre, in the projection's own measure:
// the tangent of the half angle (flat), the half angle (fisheye, cylindrical
// across), the tangent of the half angle (cylindrical down).
double ReachAcross(const ViewFrame& frame) {
    return frame.projection == ViewProjection::kFlat ? std::tan(Radians(frame.h_fov) / 2)
                                                     : Radians(frame.h_fov) / 2;
}
double ReachDown(const ViewFrame& frame) {
    return frame.projection == ViewProjection::kFisheye ? Radians(frame.v_fov) / 2
                                                        : std::tan(Radians(frame.v_fov) / 2);
}

// A reach and back: the tangent for flat (and cylindrical down), the angle itself else.
bool IsTangentAcross(ViewProjection projection) { return projection == ViewProjection::kFlat; }
bool IsTangentDown(ViewProjection projection) {
    return projection == ViewProjection::kFlat || projection == ViewProjection::kCylindrical;
}
double ReachOfHalfAngle(double half, bool tangent) { return tangent ? std::tan(half) : half; }
double HalfAngleOfReach(double reach, bool tangent) { return tangent ? std::atan(reach) : reach; }

}  // namespace

const char* ViewProjectionName(ViewProjection projection) {
    for (const Names& names : kNames) {
        if (names.projection == projection) {
            return names.name;
        }
    }
    return "?";
}

std::optional<ViewProjection> ViewProjectionNamed(std::string_view name) {
    for (const Names& names : kNames) {
        if (name == names.name) {
            return names.projection;
        }
    }
    return std::nullopt;
}

double DefaultFieldOfView(ViewProjection projection) {
    return projection == ViewProjection::kFisheye ? 180 : 90;
}

ViewFrame FrameOf(ViewProjection projection, int width, int height,
                  const FieldOfViewRequest& request) {
    ViewFrame frame{projection, width, height, 360, 360};
    if (projection == ViewProjection::kMercator) {
        return frame;
    }
    const bool tangent_across = IsTangentAcross(projection);
    const bool tangent_down = IsTangentDown(projection);
    const double w = width;
    const double h = height;
    // The reach across and down are in the ratio of the sides (square pixels
    // at the centre), both measures of one unit when they are alike.
    double across = 0;
    double down = 0;
    if (request.horizontal && request.vertical) {
        frame.h_fov = *request.horizontal;
        frame.v_fov = *request.vertical;
        return frame;
    }
    if (request.vertical) {
        down = ReachOfHalfAngle(Radians(*request.vertical) / 2, tangent_down);
        across = down * w / h;
    } else if (request.diagonal && !request.horizontal) {
        // The diagonal's reach shared out as the diagonal's sides.
        const double diagonal = ReachOfHalfAngle(Radians(*request.diagonal) / 2, tangent_across);
        across = diagonal * w / std::hypot(w, h);
        down = diagonal * h / std::hypot(w, h);
    } else {
        across = ReachOfHalfAngle(
            Radians(request.horizontal.value_or(DefaultFieldOfView(projection))) / 2,
            tangent_across);
        down = across * h / w;
    }
    // Cylindrical: the angle across and the tangent down change alike at the centre.
    frame.h_fov = Degrees(2 * HalfAngleOfReach(across, tangent_across));
    frame.v_fov = Degrees(2 * HalfAngleOfReach(down, tangent_down));
    return frame;
}

std::optional<ViewDirection> ViewDirectionOf(const ViewFrame& frame, double x, double y) {
    const double u = 2 * x / frame.width - 1;
    const double v = 2 * y / frame.height - 1;
    switch (frame.projection) {
        case ViewProjection::kFlat:
            return FromRightDownForward(u * ReachAcross(frame), v * ReachDown(frame), 1);
        case ViewProjection::kFisheye: {
            const double across = u * ReachAcross(frame);
            const double down = v * ReachDown(frame);
            const double angle = std::hypot(across, down);
            const double limit = Radians(std::max(frame.h_fov, frame.v_fov)) / 2;
            if (angle > limit || angle > kPi) {
                return std::nullopt;
            }
            const double side = angle > 0 ? std::sin(angle) / angle : 1;
            return FromRightDownForward(across * side, down * side, std::cos(angle));
        }
        case ViewProjection::kCylindrical: {
            const double longitude = u * ReachAcross(frame);
            const double rise = v * ReachDown(frame);  // tan of latitude, downwards
            return FromRightDownForward(std::sin(longitude), rise, std::cos(longitude));
        }
        case ViewProjection::kMercator: {
            const double longitude = u * kPi;
            const double latitude = std::atan(std::sinh(v * kPi));  // downwards
            const double ring = std::cos(latitude);
            return FromRightDownForward(ring * std::sin(longitude), std::sin(latitude),
                                        ring * std::cos(longitude));
        }
    }
    return std::nullopt;
}

std::optional<ViewPoint> ViewPointOf(const ViewFrame& frame, const ViewDirection& d) {
    // Back into v360's axes.
    const double x = -d.x;
    const double y = -d.y;
    const double z = -d.z;
    double u = 0;
    double v = 0;
    switch (frame.projection) {
        case ViewProjection::kFlat:
            if (z <= 0) {
                return std::nullopt;
            }
            u = x / z / ReachAcross(frame);
            v = y / z / ReachDown(frame);
            break;
        case ViewProjection::kFisheye: {
            const double side = std::hypot(x, y);
            const double angle = std::atan2(side, z);
            if (angle > Radians(std::max(frame.h_fov, frame.v_fov)) / 2) {
                return std::nullopt;
            }
            const double scale = side > 0 ? angle / side : 0;
            u = x * scale / ReachAcross(frame);
            v = y * scale / ReachDown(frame);
            break;
        }
        case ViewProjection::kCylindrical:
            u = std::atan2(x, z) / ReachAcross(frame);
            v = y / std::hypot(x, z) / ReachDown(frame);
            break;
        case ViewProjection::kMercator:
            u = std::atan2(x, z) / kPi;
            v = std::asinh(y / std::hypot(x, z)) / kPi;
            break;
    }
    if (!(std::fabs(u) <= 1 && std::fabs(v) <= 1)) {
        return std::nullopt;
    }
    return ViewPoint{(u + 1) * frame.width / 2, (v + 1) * frame.height / 2};
}
