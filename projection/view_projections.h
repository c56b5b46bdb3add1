// The views a panorama or a cube map can be turned into, each a pair of
// functions in the manner of the panorama's projection: the direction an
// output point looks along, and the point of the image a direction falls on.
//   flat         rectilinear perspective (a camera's view)
//   fisheye      equidistant: the angle from forward grows with the radius;
//                points outside the circle of the larger field of view see nothing
//   cylindrical  longitude across, the tangent of latitude down
//   mercator     longitude across the whole turn, Mercator's latitude down
//                (from -pi to pi, about 85 degrees either way)
// Points are in pixels from the image's top left corner (pixel centres at
// i + 0.5); directions use the view's axes: forward -Z, up +Y, right -X.
#pragma once

#include <optional>
#include <string_view>

#include "projection/face_model.h"

enum class ViewProjection { kFlat, kFisheye, kCylindrical, kMercator };

// "flat", "fisheye", "cylindrical", "mercator"; and the projection of a name.
const char* ViewProjectionName(ViewProjection projection);
std::optional<ViewProjection> ViewProjectionNamed(std::string_view name);

// The fields of view asked for, in degrees; unset ones follow from the others
// and the image's aspect.
struct FieldOfViewRequest {
    std::optional<double> horizontal, vertical, diagonal;
};

// A view image: its projection, its size and its fields of view in degrees
// (mercator has none: it shows the whole turn).
struct ViewFrame {
    ViewProjection projection = ViewProjection::kFlat;
    int width = 0;
    int height = 0;
    double h_fov = 90;
    double v_fov = 90;
};

// The default horizontal field of view of projection: 180 for fisheye, else 90.
double DefaultFieldOfView(ViewProjection projection);

// The frame of projection at width x height with the fields of view asked
// for: both given are taken as they are; one given (or the diagonal, or
// neither: the default horizontal) sets the others by the aspect, the pixels
// square at the centre.
ViewFrame FrameOf(ViewProjection projection, int width, int height,
                  const FieldOfViewRequest& request);

// The direction point (x, y) of frame looks along, or nothing when it sees
// nothing (outside a fisheye's circle).
std::optional<ViewDirection> ViewDirectionOf(const ViewFrame& frame, double x, double y);

// The point of frame that shows d, or nothing when frame does not show it.
struct ViewPoint {
    double x, y;
};
std::optional<ViewPoint> ViewPointOf(const ViewFrame& frame, const ViewDirection& d);
