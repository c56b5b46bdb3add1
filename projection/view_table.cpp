// The table of views: one row per projection, each its names, its fields of
// view, its pictures and its pair of functions (point to direction, direction
// to point), in the manner of ffmpeg v360's xyz_to_* and *_to_xyz. Every view
// works in coordinates from -1 to 1 across the image (left to right) and down
// it (top to bottom), and in v360's axes (x right, y down, z forward), turned
// into the view's at the end; so a view matches v360's of the same name, pixel
// centres aside. The equi-angular cube map alone works in the face model's
// own coordinates. A new projection is its functions and one row here.
#include <algorithm>
#include <cmath>

#include "projection/angle_polynomials.h"
#include "projection/view_coordinates.h"
#include "projection/view_nets.h"
#include "projection/view_row.h"

namespace {

using view_coordinates::FromRightDownForward;
using view_coordinates::kPi;
using view_coordinates::PointAt;
using view_coordinates::Reaches;
using view_coordinates::ReachesAt;

// The measures of an angle a from forward (the reach of a field of view is
// the measure of its half angle).
double Tangent(double a) { return std::tan(a); }
double ArcTangentOf(double r) { return std::atan(r); }
double TangentOfHalf(double a) { return std::tan(a / 2); }
double TwiceArcTangent(double r) { return 2 * std::atan(r); }
double SineOfHalf(double a) { return std::sin(a / 2); }
double TwiceArcSine(double r) { return 2 * std::asin(std::min(r, 1.0)); }
double SineUpToQuarter(double a) { return std::sin(std::min(a, kPi / 2)); }
double ArcSine(double r) { return std::asin(std::min(r, 1.0)); }

constexpr ViewMeasure kTangent{Tangent, ArcTangentOf, 180};
constexpr ViewMeasure kTangentOfHalf{TangentOfHalf, TwiceArcTangent, 0};
constexpr ViewMeasure kSineOfHalf{SineOfHalf, TwiceArcSine, 0};
constexpr ViewMeasure kSine{SineUpToQuarter, ArcSine, 0};

// ---- flat: rectilinear perspective (a camera's view)

std::optional<ViewDirection> FlatDirection(const ViewShape& shape, double x, double y) {
    const Reaches r = ReachesAt(shape, x, y);
    return FromRightDownForward(r.across, r.down, 1);
}

std::optional<ViewPoint> FlatPoint(const ViewShape& shape, const ViewDirection& d) {
    const double z = -d.z;
    if (z <= 0) {
        return std::nullopt;
    }
    const double per_z = 1 / z;
    return PointAt(shape, -d.x * per_z * shape.per_reach_across,
                   -d.y * per_z * shape.per_reach_down);
}

// ---- fisheye: equidistant, the angle from forward grows with the radius;
// points outside the circle of the larger field of view see nothing

// A fisheye's direction (v360's axes) at reaches (across, down) from its
// centre, or nothing outside the circle of limit radians. The angle's sine
// and cosine are even in it, so they come from its square.
std::optional<ViewDirection> FisheyeRay(double across, double down, double limit) {
    const double square = across * across + down * down;
    if (square > limit * limit) {
        return std::nullopt;
    }
    const SineOverAngleAndCosine trig = SineOverAngleAndCosineOfSquare(square);
    return ViewDirection{across * trig.sine_over_angle, down * trig.sine_over_angle, trig.cosine};
}

std::optional<ViewDirection> FisheyeDirection(const ViewShape& shape, double x, double y) {
    const Reaches r = ReachesAt(shape, x, y);
    const std::optional<ViewDirection> ray = FisheyeRay(r.across, r.down, shape.limit);
    if (!ray) {
        return std::nullopt;
    }
    return FromRightDownForward(ray->x, ray->y, ray->z);
}

// (u, v) of a fisheye's direction (v360's axes) into uv; false beyond its
// circle. Inline and without an optional, as the read of every texel asks it.
inline bool FisheyeReaches(const ViewShape& shape, double x, double y, double z, AxisValues& uv) {
    if (z < 0 && shape.limit <= kPi / 2) {
        return false;  // behind a lens of at most 180 degrees
    }
    const double side = std::sqrt(x * x + y * y);
    const double angle = ArcTangent2(side, z);
    if (angle > shape.limit) {
        return false;
    }
    const double scale = side > 0 ? angle / side : 0;
    uv = {x * scale * shape.per_reach_across, y * scale * shape.per_reach_down};
    return true;
}

std::optional<ViewPoint> FisheyePoint(const ViewShape& shape, const ViewDirection& d) {
    AxisValues uv{};
    if (!FisheyeReaches(shape, -d.x, -d.y, -d.z, uv)) {
        return std::nullopt;
    }
    return PointAt(shape, uv.first, uv.second);
}

// The texel a fisheye's texel (x, y) stands for, in the lens from lens_left:
// itself within the circle, else the texel just inside it on the way to the
// centre, so a filter reaching past a lens's edge reads that edge and not the
// black outside.
ViewTexel LensTexelStandingFor(const ViewShape& shape, double lens_left, int x, int y) {
    const ViewFrame& frame = shape.frame;
    const double u = (x + 0.5 - lens_left) * shape.per_half_lens_width - 1;
    const double v = (y + 0.5) * shape.per_half_height - 1;
    const double across = u * shape.reach_across;
    const double down = v * shape.reach_down;
    const double square = across * across + down * down;
    if (square <= shape.limit * shape.limit) {
        return {x, y};
    }
    // Onto the circle, then three quarters of a texel further in (of its
    // smaller radius in texels), so the texel found has its centre inside.
    const double scale =
        std::max(0.0, shape.limit / std::sqrt(square) * (1 - 0.75 / std::max(shape.radius, 1.0)));
    const double inside_x = lens_left + (u * scale + 1) * shape.lens_width / 2;
    const double inside_y = (v * scale + 1) * frame.height / 2;
    const auto clamp = [](double p, int size) {
        return std::clamp(static_cast<int>(std::floor(p)), 0, size - 1);
    };
    return {clamp(inside_x, frame.width), clamp(inside_y, frame.height)};
}

ViewTexel FisheyeTexelStandingFor(const ViewShape& shape, int x, int y) {
    return LensTexelStandingFor(shape, 0, x, y);
}

// ---- dfisheye: two equidistant fisheyes side by side, backward on the
// left, forward on the right (a dual-lens camera, v360's order), each lens's
// field of view; the back lens is seen from behind

std::optional<ViewDirection> DualFisheyeDirection(const ViewShape& shape, double x, double y) {
    const bool back_lens = 2 * x < shape.frame.width;
    const double u = 2 * (back_lens ? x : x - shape.lens_width) / shape.lens_width - 1;
    const double v = 2 * y / shape.frame.height - 1;
    const std::optional<ViewDirection> ray =
        FisheyeRay(u * shape.reach_across, v * shape.reach_down, shape.limit);
    if (!ray) {
        return std::nullopt;
    }
    if (back_lens) {
        return FromRightDownForward(-ray->x, ray->y, -ray->z);
    }
    return FromRightDownForward(ray->x, ray->y, ray->z);
}

std::optional<ViewPoint> DualFisheyePoint(const ViewShape& shape, const ViewDirection& d) {
    // Back into v360's axes, in the lens that faces d.
    const bool back_lens = d.z > 0;
    const double x = back_lens ? d.x : -d.x;
    const double z = back_lens ? d.z : -d.z;
    AxisValues uv{};
    if (!FisheyeReaches(shape, x, -d.y, z, uv) ||
        !(std::fabs(uv.first) <= 1 && std::fabs(uv.second) <= 1)) {
        return std::nullopt;
    }
    const double lens_width = shape.lens_width;
    return ViewPoint{(uv.first + 1) * lens_width / 2 + (back_lens ? 0 : lens_width),
                     (uv.second + 1) * shape.frame.height / 2};
}

ViewTexel DualFisheyeTexelStandingFor(const ViewShape& shape, int x, int y) {
    return LensTexelStandingFor(shape, 2 * x >= shape.frame.width ? shape.lens_width : 0, x, y);
}

// ---- sg, equisolid, og: the projections of the sphere about forward whose
// radius r stands for the angle the measure's angle_of gives, in closed form
// (no trigonometry): stereographic, angle 2 atan r, gives
// (2 x, 2 y, 1 - r^2) / (1 + r^2); equisolid, 2 asin r, gives
// (2 x sqrt(1 - r^2), 2 y sqrt(1 - r^2), 1 - 2 r^2); orthographic, asin r,
// gives (x, y, sqrt(1 - r^2)). The last two see nothing beyond r = 1.
// Back, the measure of the angle a direction (side, z) makes with forward,
// over side (side > 0), without the angle: with length L = |(side, z)|, the
// tangent of half the angle is side / (L + z) = (L - z) / side, the sine of
// half of it side / sqrt(2 L (L + z)) = sqrt((L - z) / 2 L) (each form where
// it does not cancel), the sine side / L (the front half only).

std::optional<ViewPoint> RadialPoint(const ViewShape& shape, const ViewDirection& d,
                                     double (*scale_of)(double side, double z)) {
    const double x = -d.x;
    const double y = -d.y;
    const double side = std::sqrt(x * x + y * y);
    const double scale = side > 0 ? scale_of(side, -d.z) : 0;
    return PointAt(shape, x * scale * shape.per_reach_across, y * scale * shape.per_reach_down);
}

std::optional<ViewDirection> StereographicDirection(const ViewShape& shape, double x, double y) {
    const Reaches r = ReachesAt(shape, x, y);
    const double r2 = r.across * r.across + r.down * r.down;
    const double scale = 2 / (1 + r2);
    return FromRightDownForward(r.across * scale, r.down * scale, (1 - r2) / (1 + r2));
}

double StereographicScale(double side, double z) {
    const double length = std::sqrt(side * side + z * z);
    return z >= 0 ? 1 / (length + z) : (length - z) / (side * side);
}

std::optional<ViewPoint> StereographicPoint(const ViewShape& shape, const ViewDirection& d) {
    return RadialPoint(shape, d, StereographicScale);
}

std::optional<ViewDirection> EquisolidDirection(const ViewShape& shape, double x, double y) {
    const Reaches r = ReachesAt(shape, x, y);
    const double r2 = r.across * r.across + r.down * r.down;
    if (r2 > 1) {
        return std::nullopt;  // beyond the sphere's outline
    }
    const double rest = std::sqrt(1 - r2);
    return FromRightDownForward(2 * r.across * rest, 2 * r.down * rest, 1 - 2 * r2);
}

double EquisolidScale(double side, double z) {
    const double length = std::sqrt(side * side + z * z);
    return z >= 0 ? 1 / std::sqrt(2 * length * (length + z))
                  : std::sqrt((length - z) / (2 * length)) / side;
}

std::optional<ViewPoint> EquisolidPoint(const ViewShape& shape, const ViewDirection& d) {
    return RadialPoint(shape, d, EquisolidScale);
}

std::optional<ViewDirection> OrthographicDirection(const ViewShape& shape, double x, double y) {
    const Reaches r = ReachesAt(shape, x, y);
    const double r2 = r.across * r.across + r.down * r.down;
    if (r2 > 1) {
        return std::nullopt;  // beyond the sphere's outline
    }
    return FromRightDownForward(r.across, r.down, std::sqrt(1 - r2));
}

double OrthographicScale(double side, double z) { return 1 / std::sqrt(side * side + z * z); }

std::optional<ViewPoint> OrthographicPoint(const ViewShape& shape, const ViewDirection& d) {
    if (d.z > 0) {
        return std::nullopt;  // the back half of the sphere lies behind the front
    }
    return RadialPoint(shape, d, OrthographicScale);
}

// ---- cylindrical, mercator, hequirect: longitude across, a measure of
// latitude down, each of its own axis: separable. A column keeps its
// longitude's sine and cosine, a row the horizontal ring's radius and the
// downward component.

ViewDirection RingDirection(AxisValues column, AxisValues row) {
    return {-row.first * column.first, -row.second, -row.first * column.second};
}

template <AxisValues (*Column)(const ViewShape&, double),
          AxisValues (*Row)(const ViewShape&, double)>
std::optional<ViewDirection> RingDirectionAt(const ViewShape& shape, double x, double y) {
    return RingDirection(Column(shape, x), Row(shape, y));
}

AxisValues LongitudeColumn(double longitude) { return {std::sin(longitude), std::cos(longitude)}; }
AxisValues LatitudeRow(double latitude) { return {std::cos(latitude), std::sin(latitude)}; }

// cylindrical: the angle across, the tangent of latitude down.
AxisValues CylindricalColumn(const ViewShape& shape, double x) {
    return LongitudeColumn((2 * x / shape.frame.width - 1) * shape.reach_across);
}
AxisValues CylindricalRow(const ViewShape& shape, double y) {
    return {1, (2 * y / shape.frame.height - 1) * shape.reach_down};
}

std::optional<ViewPoint> CylindricalPoint(const ViewShape& shape, const ViewDirection& d) {
    const double x = -d.x;
    const double z = -d.z;
    return PointAt(shape, ArcTangent2(x, z) * shape.per_reach_across,
                   -d.y / std::sqrt(x * x + z * z) * shape.per_reach_down);
}

// mercator: longitude across the whole turn, Mercator's latitude down (from
// -pi to pi, about 85 degrees either way).
AxisValues MercatorColumn(const ViewShape& shape, double x) {
    return LongitudeColumn((2 * x / shape.frame.width - 1) * kPi);
}
AxisValues MercatorRow(const ViewShape& shape, double y) {
    return LatitudeRow(std::atan(std::sinh((2 * y / shape.frame.height - 1) * kPi)));
}

std::optional<ViewPoint> MercatorPoint(const ViewShape& shape, const ViewDirection& d) {
    // asinh(y / ring) = log((|y| + |d|) / ring), of y's sign.
    const double x = -d.x;
    const double y = -d.y;
    const double z = -d.z;
    const double ring = std::sqrt(x * x + z * z);
    const double length = std::sqrt(ring * ring + y * y);
    return PointAt(shape, ArcTangent2(x, z) * (1 / kPi),
                   std::copysign(std::log((std::fabs(y) + length) / ring), y) * (1 / kPi));
}

// hequirect: half an equirectangular panorama, longitude and latitude from
// -90 to 90 degrees (VR180).
AxisValues HalfEquirectColumn(const ViewShape& shape, double x) {
    return LongitudeColumn((2 * x / shape.frame.width - 1) * kPi / 2);
}
AxisValues HalfEquirectRow(const ViewShape& shape, double y) {
    return LatitudeRow((2 * y / shape.frame.height - 1) * kPi / 2);
}

std::optional<ViewPoint> HalfEquirectPoint(const ViewShape& shape, const ViewDirection& d) {
    const double x = -d.x;
    const double y = -d.y;
    const double z = -d.z;
    return PointAt(shape, ArcTangent2(x, z) * (2 / kPi),
                   ArcTangent2(y, std::sqrt(x * x + z * z)) * (2 / kPi));
}

// ---- eac: the equi-angular cube map, 3 x 2: left, front, right above;
// down, back, up below, turned a quarter (v360's layout, with its 2 pixels of
// padding at the image's sides and above and below each row); each face's
// position grows with the angle, not its tangent. Separable: a column keeps
// its cell and its face position across, a row its cell and position down.

// The six cells, left to right and top to bottom: the face each holds and
// how far it is turned clockwise, in quarter turns.
struct CubeCell {
    CubeFace face;
    int quarters;
};
constexpr CubeCell kEquiAngularCells[6] = {{CubeFace::kLeft, 0},  {CubeFace::kFront, 0},
                                           {CubeFace::kRight, 0}, {CubeFace::kDown, 3},
                                           {CubeFace::kBack, 1},  {CubeFace::kUp, 3}};

// A quarter turn clockwise of a point (right, down), and back.
void TurnClockwise(double& right, double& down) {
    const double old_right = right;
    right = -down;
    down = old_right;
}
void TurnAnticlockwise(double& right, double& down) {
    const double old_right = right;
    right = down;
    down = -old_right;
}

// The padding is laid as v360 lays it (and as the 360 videos it reads are
// stored): 2 pixels at the image's left and right and above and below each
// row of faces, none between the faces of a row, which meet on the sphere.
// The padding shows what lies beyond the face's edge. An image too small for
// it (under 16 pixels either way) has none.
int EquiAngularPad(const ViewFrame& frame) {
    return frame.width >= 16 && frame.height >= 16 ? 2 : 0;
}

// The cell a point lies in along one axis and the face position there, from
// where the point lies across its face, -0.5 to 0.5 from edge to edge: the
// tangent of the angle the face spreads evenly from -45 to 45 degrees, and
// beyond the edges (in the padding) growing on linearly, as v360's.
AxisValues CellPositionAt(int cell, double across_face) {
    const double face =
        std::fabs(across_face) <= 0.5 ? std::tan(kPi / 2 * across_face) : 2 * across_face;
    return {static_cast<double>(cell), face};
}
// Across (image coordinate x): three faces between the pads at the row's ends.
AxisValues EquiAngularColumn(const ViewShape& shape, double x) {
    const ViewFrame& frame = shape.frame;
    const int pad = EquiAngularPad(frame);
    const double along = 3 * (x - pad) / (frame.width - 2 * pad);
    const int cell = std::clamp(static_cast<int>(std::floor(along)), 0, 2);
    return CellPositionAt(cell, along - cell - 0.5);
}
// Down (image coordinate y): two rows of faces, each between its own pads.
AxisValues EquiAngularRow(const ViewShape& shape, double y) {
    const ViewFrame& frame = shape.frame;
    const int pad = EquiAngularPad(frame);
    const double row_height = frame.height / 2.0;
    const int cell = std::clamp(static_cast<int>(std::floor(y / row_height)), 0, 1);
    return CellPositionAt(cell, (y - cell * row_height - pad) / (row_height - 2 * pad) - 0.5);
}

// The direction at face positions (right, below) of the cell in column, row.
ViewDirection EquiAngularCellDirection(AxisValues column, AxisValues row) {
    const CubeCell& cell =
        kEquiAngularCells[static_cast<int>(row.first) * 3 + static_cast<int>(column.first)];
    double right = column.second;
    double below = row.second;
    for (int q = 0; q < cell.quarters; ++q) {
        TurnAnticlockwise(right, below);  // the tangent is odd, so it turns alike
    }
    return DirectionOnFace(cell.face, -right, -below);
}

std::optional<ViewDirection> EquiAngularDirection(const ViewShape& shape, double x, double y) {
    return EquiAngularCellDirection(EquiAngularColumn(shape, x), EquiAngularRow(shape, y));
}

std::optional<ViewPoint> EquiAngularPoint(const ViewShape& shape, const ViewDirection& d) {
    const ViewFrame& frame = shape.frame;
    const FacePoint point = FacePointOf(d);
    // |a| <= 1 on a face: the arctangent needs no reduction. (Constants
    // folded and sizes multiplied: the footprint asks for three points a
    // sample, and a division costs as much as the arctangent.)
    constexpr double kQuartersPerRadian = 4 / kPi;
    double right =
        -std::copysign(angle_polynomials::ArcTangentOfRatio(std::fabs(point.au)), point.au) *
        kQuartersPerRadian;
    double below =
        -std::copysign(angle_polynomials::ArcTangentOfRatio(std::fabs(point.av)), point.av) *
        kQuartersPerRadian;
    // The cell of each face, in the order of CubeFace.
    constexpr int kCellOfFace[kCubeFaceCount] = {2, 0, 5, 3, 1, 4};
    const int at = kCellOfFace[static_cast<int>(point.face)];
    for (int q = 0; q < kEquiAngularCells[at].quarters; ++q) {
        TurnClockwise(right, below);
    }
    const int pad = EquiAngularPad(frame);
    const double cell_width = (frame.width - 2 * pad) * (1 / 3.0);
    const double row_height = frame.height / 2.0;
    return ViewPoint{pad + (at % 3 + (right + 1) * 0.5) * cell_width,
                     at / 3 * row_height + pad + (below + 1) * 0.5 * (row_height - 2 * pad)};
}

// ---- sinusoidal: latitude down, longitude across scaled by the cosine of
// latitude (v360's: x = longitude cos(latitude), y = latitude), so every
// row is true to scale; points outside the sinusoid see nothing.

std::optional<ViewDirection> SinusoidalDirection(const ViewShape& shape, double x, double y) {
    const Reaches r = ReachesAt(shape, x, y);
    const double latitude = r.v * (kPi / 2);  // downwards
    const double ring = std::cos(latitude);
    const double longitude = r.u * kPi;
    if (std::fabs(longitude) > kPi * ring) {
        return std::nullopt;  // beyond the sinusoid's edge
    }
    const double turned = ring > 0 ? longitude / ring : 0;
    return FromRightDownForward(ring * std::sin(turned), std::sin(latitude),
                                ring * std::cos(turned));
}

std::optional<ViewPoint> SinusoidalPoint(const ViewShape& shape, const ViewDirection& d) {
    const double x = -d.x;
    const double y = -d.y;
    const double z = -d.z;
    const double ring = std::sqrt(x * x + z * z);
    const double length = std::sqrt(ring * ring + y * y);
    return PointAt(shape, ArcTangent2(x, z) * (ring / length) * (1 / kPi),
                   ArcTangent2(y, ring) * (2 / kPi));
}

// A texel beyond the sinusoid's edge stands for the one just inside it, on
// its row, so a filter reaching past the edge reads the edge.
ViewTexel SinusoidalTexelStandingFor(const ViewShape& shape, int x, int y) {
    const ViewFrame& frame = shape.frame;
    const double v = (y + 0.5) * shape.per_half_height - 1;
    const double half = std::cos(v * (kPi / 2)) * frame.width / 2;  // the row's, in texels
    const double centre = frame.width / 2.0;
    const double off = x + 0.5 - centre;
    if (std::fabs(off) <= half) {
        return {x, y};
    }
    const double inside = centre + std::copysign(std::max(0.0, half - 0.75), off);
    return {std::clamp(static_cast<int>(std::floor(inside)), 0, frame.width - 1), y};
}

// A texel outside the unit disc of (u, v) (an ellipse in the image) stands for
// the one just inside it, on the way to the centre, as a fisheye's rim does.
ViewTexel DiscTexelStandingFor(const ViewShape& shape, int x, int y) {
    const ViewFrame& frame = shape.frame;
    const double u = (x + 0.5) * 2 / frame.width - 1;
    const double v = (y + 0.5) * shape.per_half_height - 1;
    const double square = u * u + v * v;
    if (square <= 1) {
        return {x, y};
    }
    const double radius = std::min(frame.width, frame.height) / 2.0;
    const double scale = std::max(0.0, (1 - 0.75 / std::max(radius, 1.0)) / std::sqrt(square));
    const auto clamp = [](double p, int size) {
        return std::clamp(static_cast<int>(std::floor(p)), 0, size - 1);
    };
    return {clamp((u * scale + 1) * frame.width / 2, frame.width),
            clamp((v * scale + 1) * frame.height / 2, frame.height)};
}

// ---- hammer: Hammer's equal-area ellipse of the whole sphere (v360's: the
// ellipse fills the image); outside it nothing.

std::optional<ViewDirection> HammerDirection(const ViewShape& shape, double x, double y) {
    const Reaches r = ReachesAt(shape, x, y);
    if (r.u * r.u + r.v * r.v > 1) {
        return std::nullopt;
    }
    const double z = std::sqrt(1 - 0.5 * (r.u * r.u + r.v * r.v));
    const double a = std::sqrt(2.0) * r.u * z;  // the sine and cosine of half the
    const double b = 2 * z * z - 1;             // longitude, to a common scale
    const double down = std::sqrt(2.0) * r.v * z;
    const double ring = std::sqrt(std::max(0.0, 1 - down * down));
    const double square = a * a + b * b;
    if (square == 0) {
        return FromRightDownForward(0, down, 0);
    }
    return FromRightDownForward(ring * 2 * a * b / square, down, ring * (b * b - a * a) / square);
}

std::optional<ViewPoint> HammerPoint(const ViewShape& shape, const ViewDirection& d) {
    const view_coordinates::RightDownForward v = view_coordinates::UnitRightDownForward(d);
    const double half_longitude = ArcTangent2(v.x, v.z) / 2;
    const double ring = std::sqrt(std::max(0.0, 1 - v.y * v.y));
    const double z = std::sqrt(1 + ring * std::cos(half_longitude));
    return PointAt(shape, std::clamp(ring * std::sin(half_longitude) / z, -1.0, 1.0), v.y / z);
}

// ---- cylindricalea: Lambert's cylindrical equal area: longitude across, the
// sine of latitude down. Separable, as cylindrical is.
AxisValues EqualAreaColumn(const ViewShape& shape, double x) {
    return LongitudeColumn((2 * x / shape.frame.width - 1) * kPi);
}
AxisValues EqualAreaRow(const ViewShape& shape, double y) {
    const double down = std::clamp(2 * y / shape.frame.height - 1, -1.0, 1.0);
    return {std::sqrt(1 - down * down), down};
}

std::optional<ViewPoint> EqualAreaPoint(const ViewShape& shape, const ViewDirection& d) {
    const double x = -d.x;
    const double y = -d.y;
    const double z = -d.z;
    return PointAt(shape, ArcTangent2(x, z) * (1 / kPi), y / std::sqrt(x * x + y * y + z * z));
}

// ---- pannini: the Pannini projection of distance 1 (the vedutismo: the
// image of a cylinder seen from its rim): across, twice the tangent of half
// the longitude; down, the tangent of latitude over the same stretch, so
// verticals stay vertical and radial lines through the centre stay straight.
// v360 takes its distance from h_fov and spans -1 to 1; here the distance is
// 1 and the fields of view say the span (v360's with h_fov=1 is 106.26 by 90).
double TwiceTangentOfHalf(double a) { return 2 * std::tan(a / 2); }
double TwiceArcTangentOfHalf(double r) { return 2 * std::atan(r / 2); }
constexpr ViewMeasure kPanniniAcross{TwiceTangentOfHalf, TwiceArcTangentOfHalf, 360};

std::optional<ViewDirection> PanniniDirection(const ViewShape& shape, double x, double y) {
    const Reaches r = ReachesAt(shape, x, y);
    const double t = r.across / 2;  // the tangent of half the longitude
    return FromRightDownForward(2 * t, r.down, 1 - t * t);
}

std::optional<ViewPoint> PanniniPoint(const ViewShape& shape, const ViewDirection& d) {
    const double x = -d.x;
    const double y = -d.y;
    const double z = -d.z;
    const double ring = std::sqrt(x * x + z * z);
    // ring + z, where it cancels (behind) as x^2 / (ring - z).
    const double stretch = z >= 0 ? ring + z : x * x / (ring - z);
    if (!(stretch > 0)) {
        return std::nullopt;  // straight behind
    }
    return PointAt(shape, 2 * x / stretch * shape.per_reach_across,
                   2 * y / stretch * shape.per_reach_down);
}

// ---- perspective: the globe seen from outside, from kPerspectiveDistance of
// its radii from its centre (v360's: 1 + its default v_fov), the horizon's
// circle touching the image's edges; beyond the horizon nothing. v360 has it
// as an output alone; its inverse is as plain, so it reads too.
constexpr double kPerspectiveDistance = 181;
// The horizon's radius on the plane through the centre, in radii.
const double kHorizonRadius = std::sqrt((kPerspectiveDistance - 1) / (kPerspectiveDistance + 1));

std::optional<ViewDirection> PerspectiveDirection(const ViewShape& shape, double x, double y) {
    const Reaches r = ReachesAt(shape, x, y);
    const double square = r.u * r.u + r.v * r.v;
    if (square > 1) {
        return std::nullopt;
    }
    // The sine of the angle from forward over the image radius (Snyder's
    // vertical perspective, its near side).
    const double p = kPerspectiveDistance;
    const double rho_square = square * kHorizonRadius * kHorizonRadius;
    const double sine_over_radius =
        kHorizonRadius * (p - std::sqrt(1 - square)) / ((p - 1) + rho_square / (p - 1));
    const double side = sine_over_radius * sine_over_radius * square;
    return FromRightDownForward(r.u * sine_over_radius, r.v * sine_over_radius,
                                std::sqrt(std::max(0.0, 1 - side)));
}

std::optional<ViewPoint> PerspectivePoint(const ViewShape& shape, const ViewDirection& d) {
    const view_coordinates::RightDownForward v = view_coordinates::UnitRightDownForward(d);
    const double p = kPerspectiveDistance;
    if (v.z < 1 / p) {
        return std::nullopt;  // beyond the horizon
    }
    const double scale = (p - 1) / (p - v.z) / kHorizonRadius;
    return PointAt(shape, v.x * scale, v.y * scale);
}

// ---- the table, in the order of the views' values

constexpr ViewRow kRows[] = {
    {.names = {"flat", "rectilinear", "gnomonic"},
     .what = "a perspective view",
     .takes_fov = true,
     .default_fov = 90,
     .across = kTangent,
     .down = kTangent,
     .direction = FlatDirection,
     .point = FlatPoint},
    {.names = {"fisheye"},
     .what = "equidistant",
     .takes_fov = true,
     .default_fov = 180,
     .direction = FisheyeDirection,
     .point = FisheyePoint,
     .standing_for = FisheyeTexelStandingFor},
    {.names = {"dfisheye"},
     .what = "two fisheyes, back lens left, front right",
     .takes_fov = true,
     .default_fov = 180,
     .cells = {2, 1},
     .direction = DualFisheyeDirection,
     .point = DualFisheyePoint,
     .standing_for = DualFisheyeTexelStandingFor},
    {.names = {"sg", "stereographic"},
     .what = "stereographic",
     .takes_fov = true,
     .default_fov = 180,
     .across = kTangentOfHalf,
     .down = kTangentOfHalf,
     .direction = StereographicDirection,
     .point = StereographicPoint},
    {.names = {"equisolid"},
     .what = "equal areas",
     .takes_fov = true,
     .default_fov = 180,
     .across = kSineOfHalf,
     .down = kSineOfHalf,
     .direction = EquisolidDirection,
     .point = EquisolidPoint},
    {.names = {"og", "orthographic"},
     .what = "orthographic",
     .takes_fov = true,
     .default_fov = 180,
     .across = kSine,
     .down = kSine,
     .direction = OrthographicDirection,
     .point = OrthographicPoint},
    {.names = {"cylindrical"},
     .what = "longitude across, the tangent of latitude down",
     .takes_fov = true,
     .default_fov = 90,
     .down = kTangent,
     .direction = RingDirectionAt<CylindricalColumn, CylindricalRow>,
     .point = CylindricalPoint,
     .column = CylindricalColumn,
     .row = CylindricalRow,
     .combine = RingDirection},
    {.names = {"mercator"},
     .what = "the whole turn, about 85 degrees up and down",
     .direction = RingDirectionAt<MercatorColumn, MercatorRow>,
     .point = MercatorPoint,
     .column = MercatorColumn,
     .row = MercatorRow,
     .combine = RingDirection},
    {.names = {"hequirect", "he", "half-equirect"},
     .what = "half a panorama, VR180",
     .fixed_h_fov = 180,
     .fixed_v_fov = 180,
     .direction = RingDirectionAt<HalfEquirectColumn, HalfEquirectRow>,
     .point = HalfEquirectPoint,
     .column = HalfEquirectColumn,
     .row = HalfEquirectRow,
     .combine = RingDirection},
    {.names = {"eac"},
     .what = "equi-angular cube map, 3 x 2",
     .cells = {1, 2},
     .faces_across = 3,
     .direction = EquiAngularDirection,
     .point = EquiAngularPoint,
     .column = EquiAngularColumn,
     .row = EquiAngularRow,
     .combine = EquiAngularCellDirection},
    {.names = {"sinusoidal"},
     .what = "equal areas, every row true to scale",
     .fixed_v_fov = 180,
     .direction = SinusoidalDirection,
     .point = SinusoidalPoint,
     .standing_for = SinusoidalTexelStandingFor},
    {.names = {"hammer"},
     .what = "Hammer's equal-area ellipse of the whole sphere",
     .direction = HammerDirection,
     .point = HammerPoint,
     .standing_for = DiscTexelStandingFor},
    {.names = {"cylindricalea"},
     .what = "cylindrical equal area: longitude across, the sine of latitude down",
     .fixed_v_fov = 180,
     .direction = RingDirectionAt<EqualAreaColumn, EqualAreaRow>,
     .point = EqualAreaPoint,
     .column = EqualAreaColumn,
     .row = EqualAreaRow,
     .combine = RingDirection},
    {.names = {"pannini"},
     .what = "Pannini's, verticals and lines through the centre straight",
     .takes_fov = true,
     .default_fov = 106.26020470831196,
     .across = kPanniniAcross,
     .down = kTangent,
     .direction = PanniniDirection,
     .point = PanniniPoint},
    {.names = {"perspective"},
     .what = "the globe seen from 180 radii away",
     .direction = PerspectiveDirection,
     .point = PerspectivePoint,
     .standing_for = DiscTexelStandingFor},
    {.names = {"barrel", "fb"},
     .what = "a band of latitude 45 degrees either way and the two caps",
     .direction = view_nets::BarrelDirection,
     .point = view_nets::BarrelPoint},
    {.names = {"barrelsplit"},
     .what = "the band's front above its back, and four half caps",
     .direction = view_nets::BarrelSplitDirection,
     .point = view_nets::BarrelSplitPoint},
    {.names = {"ball"},
     .what = "the whole sphere in a disc, the back at its rim",
     .across = kSineOfHalf,
     .down = kSineOfHalf,
     .direction = EquisolidDirection,
     .point = EquisolidPoint,
     .standing_for = DiscTexelStandingFor},
    {.names = {"tetrahedron"},
     .what = "a tetrahedron's four faces",
     .direction = view_nets::TetrahedronDirection,
     .point = view_nets::TetrahedronPoint},
    {.names = {"octahedron"},
     .what = "an octahedron's eight faces, the front a diamond",
     .direction = view_nets::OctahedronDirection,
     .point = view_nets::OctahedronPoint},
    {.names = {"tsp"},
     .what = "a truncated square pyramid, the front at full size",
     .direction = view_nets::PyramidDirection,
     .point = view_nets::PyramidPoint},
};

// The views the public API names are the rows of the same names.
constexpr bool RowIs(ViewProjection projection, std::string_view name) {
    return name == kRows[static_cast<int>(projection)].names[0];
}
static_assert(RowIs(ViewProjection::kFlat, "flat") && RowIs(ViewProjection::kFisheye, "fisheye") &&
              RowIs(ViewProjection::kDualFisheye, "dfisheye") &&
              RowIs(ViewProjection::kStereographic, "sg") &&
              RowIs(ViewProjection::kEquisolid, "equisolid") &&
              RowIs(ViewProjection::kOrthographic, "og") &&
              RowIs(ViewProjection::kCylindrical, "cylindrical") &&
              RowIs(ViewProjection::kMercator, "mercator") &&
              RowIs(ViewProjection::kHalfEquirect, "hequirect") &&
              RowIs(ViewProjection::kEquiAngularCube, "eac"));

}  // namespace

std::span<const ViewRow> ViewTable() { return kRows; }
