// The view projections, each one function out (point to direction) and one
// back (direction to point). Every one works in coordinates from -1 to 1
// across the image (left to right) and down it (top to bottom), and in the
// axes of ffmpeg v360 (x right, y down, z forward), turned into the view's at
// the end; so a view matches v360's of the same name, pixel centres aside.
// The equi-angular cube map alone works in the face model's own coordinates.
#include "projection/view_projections.h"

#include <algorithm>
#include <cmath>

#include "projection/angle_polynomials.h"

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
// The first name of each projection is its own; the later ones are other words for it.
constexpr Names kNames[] = {{ViewProjection::kFlat, "flat"},
                            {ViewProjection::kFisheye, "fisheye"},
                            {ViewProjection::kCylindrical, "cylindrical"},
                            {ViewProjection::kMercator, "mercator"},
                            {ViewProjection::kDualFisheye, "dfisheye"},
                            {ViewProjection::kStereographic, "sg"},
                            {ViewProjection::kEquisolid, "equisolid"},
                            {ViewProjection::kOrthographic, "og"},
                            {ViewProjection::kHalfEquirect, "hequirect"},
                            {ViewProjection::kEquiAngularCube, "eac"},
                            {ViewProjection::kStereographic, "stereographic"},
                            {ViewProjection::kOrthographic, "orthographic"},
                            {ViewProjection::kHalfEquirect, "he"},
                            {ViewProjection::kHalfEquirect, "half-equirect"}};

// How a projection measures the distance from its centre for an angle a from
// forward (or, cylindrical down, of latitude): the reach of a field of view
// is this measure of its half angle, and the image spans -reach to reach.
enum class Measure { kTangent, kAngle, kTangentOfHalf, kSineOfHalf, kSine };

double MeasureOf(double angle, Measure measure) {
    switch (measure) {
        case Measure::kTangent:
            return std::tan(angle);
        case Measure::kAngle:
            break;
        case Measure::kTangentOfHalf:
            return std::tan(angle / 2);
        case Measure::kSineOfHalf:
            return std::sin(angle / 2);
        case Measure::kSine:
            return std::sin(std::min(angle, kPi / 2));
    }
    return angle;
}

double AngleOf(double reach, Measure measure) {
    switch (measure) {
        case Measure::kTangent:
            return std::atan(reach);
        case Measure::kAngle:
            break;
        case Measure::kTangentOfHalf:
            return 2 * std::atan(reach);
        case Measure::kSineOfHalf:
            return 2 * std::asin(std::min(reach, 1.0));
        case Measure::kSine:
            return std::asin(std::min(reach, 1.0));
    }
    return reach;
}

Measure MeasureAcross(ViewProjection projection) {
    switch (projection) {
        case ViewProjection::kFlat:
            return Measure::kTangent;
        case ViewProjection::kStereographic:
            return Measure::kTangentOfHalf;
        case ViewProjection::kEquisolid:
            return Measure::kSineOfHalf;
        case ViewProjection::kOrthographic:
            return Measure::kSine;
        default:
            return Measure::kAngle;
    }
}
Measure MeasureDown(ViewProjection projection) {
    return projection == ViewProjection::kCylindrical ? Measure::kTangent
                                                      : MeasureAcross(projection);
}

double ReachAcross(const ViewFrame& frame) {
    return MeasureOf(Radians(frame.h_fov) / 2, MeasureAcross(frame.projection));
}
double ReachDown(const ViewFrame& frame) {
    return MeasureOf(Radians(frame.v_fov) / 2, MeasureDown(frame.projection));
}

// The equi-angular cube map's six cells, left to right and top to bottom:
// the face each holds and how far it is turned clockwise, in quarter turns.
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

// The equi-angular cube map is padded as v360 lays it out (and as the 360
// videos it reads are stored): 2 pixels at the image's left and right and
// above and below each row of faces, none between the faces of a row, which
// meet on the sphere. The padding shows what lies beyond the face's edge.
// An image too small for it (under 16 pixels either way) has none.
int EquiAngularPad(const ViewFrame& frame) {
    return frame.width >= 16 && frame.height >= 16 ? 2 : 0;
}

// The cell a point lies in along one axis and the face position there, from
// where the point lies across its face, -0.5 to 0.5 from edge to edge: the
// tangent of the angle the face spreads evenly from -45 to 45 degrees, and
// beyond the edges (in the padding) growing on linearly, as v360's.
struct CellPosition {
    int cell;
    double face;
};
CellPosition CellPositionAt(int cell, double across_face) {
    const double face =
        std::fabs(across_face) <= 0.5 ? std::tan(kPi / 2 * across_face) : 2 * across_face;
    return {cell, face};
}
// Across (image coordinate x): three faces between the pads at the row's ends.
CellPosition CellPositionAcross(double x, const ViewFrame& frame) {
    const int pad = EquiAngularPad(frame);
    const double along = 3 * (x - pad) / (frame.width - 2 * pad);
    const int cell = std::clamp(static_cast<int>(std::floor(along)), 0, 2);
    return CellPositionAt(cell, along - cell - 0.5);
}
// Down (image coordinate y): two rows of faces, each between its own pads.
CellPosition CellPositionDown(double y, const ViewFrame& frame) {
    const int pad = EquiAngularPad(frame);
    const double row_height = frame.height / 2.0;
    const int cell = std::clamp(static_cast<int>(std::floor(y / row_height)), 0, 1);
    return CellPositionAt(cell, (y - cell * row_height - pad) / (row_height - 2 * pad) - 0.5);
}

// The direction at face positions (right, below) of the cell in column, row.
ViewDirection CellDirectionOf(int column, int row, double right, double below) {
    const CubeCell& cell = kEquiAngularCells[row * 3 + column];
    for (int q = 0; q < cell.quarters; ++q) {
        TurnAnticlockwise(right, below);  // the tangent is odd, so it turns alike
    }
    return DirectionOnFace(cell.face, -right, -below);
}

std::optional<ViewDirection> EquiAngularDirectionOf(const ViewFrame& frame, double x, double y) {
    const CellPosition across = CellPositionAcross(x, frame);
    const CellPosition down = CellPositionDown(y, frame);
    return CellDirectionOf(across.cell, down.cell, across.face, down.face);
}

std::optional<ViewPoint> EquiAngularPointOf(const ViewFrame& frame, const ViewDirection& d) {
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

// A fisheye's direction (v360's axes) at reaches (across, down) from its
// centre, or nothing outside the circle of limit radians. The angle's sine
// and cosine are even in it, so they come from its square.
std::optional<ViewDirection> FisheyeRay(double across, double down, double limit) {
    const double square = across * across + down * down;
    const double most = std::min(limit, kPi);
    if (square > most * most) {
        return std::nullopt;
    }
    const SineOverAngleAndCosine trig = SineOverAngleAndCosineOfSquare(square);
    return ViewDirection{across * trig.sine_over_angle, down * trig.sine_over_angle, trig.cosine};
}

// The direction (v360's axes) at (across, down) from the centre of a
// projection about forward whose radius r stands for the angle AngleOf(r), in
// closed form (no trigonometry): stereographic, angle 2 atan r, gives
// (2 x, 2 y, 1 - r^2) / (1 + r^2); equisolid, 2 asin r, gives
// (2 x sqrt(1 - r^2), 2 y sqrt(1 - r^2), 1 - 2 r^2); orthographic, asin r,
// gives (x, y, sqrt(1 - r^2)). The last two see nothing beyond r = 1.
std::optional<ViewDirection> RadialRay(double across, double down, Measure measure) {
    const double r2 = across * across + down * down;
    if (measure == Measure::kTangentOfHalf) {
        const double scale = 2 / (1 + r2);
        return ViewDirection{across * scale, down * scale, (1 - r2) / (1 + r2)};
    }
    if (r2 > 1) {
        return std::nullopt;  // beyond the sphere's outline
    }
    const double rest = std::sqrt(1 - r2);
    if (measure == Measure::kSineOfHalf) {
        return ViewDirection{2 * across * rest, 2 * down * rest, 1 - 2 * r2};
    }
    return ViewDirection{across, down, rest};
}

// The measure of the angle a direction (side, z) makes with forward, over
// side (side > 0), without the angle: with length L = |(side, z)|, the
// tangent of half the angle is side / (L + z) = (L - z) / side, the sine of
// half of it side / sqrt(2 L (L + z)) = sqrt((L - z) / 2 L) (each form where
// it does not cancel), the sine side / L (the front half only).
double RadialScale(ViewProjection projection, double side, double z) {
    const double length = std::sqrt(side * side + z * z);
    switch (projection) {
        case ViewProjection::kStereographic:
            return z >= 0 ? 1 / (length + z) : (length - z) / (side * side);
        case ViewProjection::kEquisolid:
            return z >= 0 ? 1 / std::sqrt(2 * length * (length + z))
                          : std::sqrt((length - z) / (2 * length)) / side;
        default:
            return 1 / length;
    }
}

double LargerHalfAngle(const ViewFrame& frame) {
    return Radians(std::max(frame.h_fov, frame.v_fov)) / 2;
}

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

bool TakesFieldOfView(ViewProjection projection) {
    return projection != ViewProjection::kMercator && projection != ViewProjection::kHalfEquirect &&
           projection != ViewProjection::kEquiAngularCube;
}

ViewCells CellsOf(ViewProjection projection) {
    if (projection == ViewProjection::kEquiAngularCube) {
        return {1, 2};
    }
    return projection == ViewProjection::kDualFisheye ? ViewCells{2, 1} : ViewCells{1, 1};
}

double DefaultFieldOfView(ViewProjection projection) {
    switch (projection) {
        case ViewProjection::kFisheye:
        case ViewProjection::kDualFisheye:
        case ViewProjection::kStereographic:
        case ViewProjection::kEquisolid:
        case ViewProjection::kOrthographic:
            return 180;
        default:
            return 90;
    }
}

ViewFrame FrameOf(ViewProjection projection, int width, int height,
                  const FieldOfViewRequest& request) {
    ViewFrame frame{projection, width, height, 360, 360};
    if (projection == ViewProjection::kHalfEquirect) {
        frame.h_fov = frame.v_fov = 180;
    }
    if (!TakesFieldOfView(projection)) {
        return frame;
    }
    const Measure measure_across = MeasureAcross(projection);
    const Measure measure_down = MeasureDown(projection);
    // A dual fisheye's aspect is that of one lens, half the image.
    const double w = projection == ViewProjection::kDualFisheye ? width / 2.0 : width;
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
        down = MeasureOf(Radians(*request.vertical) / 2, measure_down);
        across = down * w / h;
    } else if (request.diagonal && !request.horizontal) {
        // The diagonal's reach shared out as the diagonal's sides.
        const double diagonal = MeasureOf(Radians(*request.diagonal) / 2, measure_across);
        across = diagonal * w / std::hypot(w, h);
        down = diagonal * h / std::hypot(w, h);
    } else {
        across = MeasureOf(Radians(request.horizontal.value_or(DefaultFieldOfView(projection))) / 2,
                           measure_across);
        down = across * h / w;
    }
    // Cylindrical: the angle across and the tangent down change alike at the centre.
    frame.h_fov = Degrees(2 * AngleOf(across, measure_across));
    frame.v_fov = Degrees(2 * AngleOf(down, measure_down));
    return frame;
}

namespace {

std::optional<ViewDirection> DirectionWithReaches(const ViewFrame& frame, double reach_across,
                                                  double reach_down, double x, double y) {
    if (frame.projection == ViewProjection::kEquiAngularCube) {
        return EquiAngularDirectionOf(frame, x, y);
    }
    // A dual fisheye's back lens is the left half, seen from behind (v360's order).
    const bool dual = frame.projection == ViewProjection::kDualFisheye;
    const bool back_lens = dual && 2 * x < frame.width;
    const double lens_width = dual ? frame.width / 2.0 : frame.width;
    const double u = 2 * (dual && !back_lens ? x - lens_width : x) / lens_width - 1;
    const double v = 2 * y / frame.height - 1;
    const double across = u * reach_across;
    const double down = v * reach_down;
    std::optional<ViewDirection> ray;
    switch (frame.projection) {
        case ViewProjection::kFlat:
            ray = ViewDirection{across, down, 1};
            break;
        case ViewProjection::kFisheye:
        case ViewProjection::kDualFisheye:
            ray = FisheyeRay(across, down, LargerHalfAngle(frame));
            break;
        case ViewProjection::kStereographic:
        case ViewProjection::kEquisolid:
        case ViewProjection::kOrthographic:
            ray = RadialRay(across, down, MeasureAcross(frame.projection));
            break;
        case ViewProjection::kCylindrical:  // down: the tangent of latitude
            ray = ViewDirection{std::sin(across), down, std::cos(across)};
            break;
        case ViewProjection::kMercator: {
            const double longitude = u * kPi;
            const double latitude = std::atan(std::sinh(v * kPi));  // downwards
            const double ring = std::cos(latitude);
            ray = ViewDirection{ring * std::sin(longitude), std::sin(latitude),
                                ring * std::cos(longitude)};
            break;
        }
        case ViewProjection::kHalfEquirect: {
            const double longitude = u * kPi / 2;
            const double latitude = v * kPi / 2;  // downwards
            const double ring = std::cos(latitude);
            ray = ViewDirection{ring * std::sin(longitude), std::sin(latitude),
                                ring * std::cos(longitude)};
            break;
        }
        case ViewProjection::kEquiAngularCube:
            break;
    }
    if (!ray) {
        return std::nullopt;
    }
    if (back_lens) {
        return FromRightDownForward(-ray->x, ray->y, -ray->z);
    }
    return FromRightDownForward(ray->x, ray->y, ray->z);
}

}  // namespace

std::optional<ViewDirection> ViewDirectionOf(const ViewFrame& frame, double x, double y) {
    return DirectionWithReaches(frame, ReachAcross(frame), ReachDown(frame), x, y);
}

ViewDirections::ViewDirections(const ViewFrame& frame, int n)
    : frame_(frame),
      n_(n),
      reach_across_(ReachAcross(frame)),
      reach_down_(ReachDown(frame)),
      separable_(frame.projection == ViewProjection::kCylindrical ||
                 frame.projection == ViewProjection::kMercator ||
                 frame.projection == ViewProjection::kHalfEquirect) {
    if (frame.projection == ViewProjection::kEquiAngularCube) {
        for (int c = 0; c < frame.width * n; ++c) {
            const CellPosition at = CellPositionAcross((c + 0.5) / n, frame);
            cell_column_.push_back(at.cell);
            face_across_.push_back(at.face);
        }
        for (int r = 0; r < frame.height * n; ++r) {
            const CellPosition at = CellPositionDown((r + 0.5) / n, frame);
            cell_row_.push_back(at.cell);
            face_down_.push_back(at.face);
        }
    }
    if (!separable_) {
        return;
    }
    // Longitude across and latitude down, as DirectionWithReaches has them.
    for (int c = 0; c < frame.width * n; ++c) {
        const double u = 2 * ((c + 0.5) / n) / frame.width - 1;
        const double longitude = frame.projection == ViewProjection::kMercator ? u * kPi
                                 : frame.projection == ViewProjection::kHalfEquirect
                                     ? u * kPi / 2
                                     : u * reach_across_;
        sin_lon_.push_back(std::sin(longitude));
        cos_lon_.push_back(std::cos(longitude));
    }
    for (int r = 0; r < frame.height * n; ++r) {
        const double v = 2 * ((r + 0.5) / n) / frame.height - 1;
        if (frame.projection == ViewProjection::kCylindrical) {
            ring_.push_back(1);
            down_.push_back(v * reach_down_);  // the tangent of latitude, downwards
            continue;
        }
        const double latitude = frame.projection == ViewProjection::kMercator
                                    ? std::atan(std::sinh(v * kPi))
                                    : v * kPi / 2;
        ring_.push_back(std::cos(latitude));
        down_.push_back(std::sin(latitude));
    }
}

ViewDirection ViewDirections::CellDirection(size_t c, size_t r) const {
    return CellDirectionOf(cell_column_[c], cell_row_[r], face_across_[c], face_down_[r]);
}

std::optional<ViewDirection> ViewDirections::At(double x, double y) const {
    return DirectionWithReaches(frame_, reach_across_, reach_down_, x, y);
}

std::optional<ViewPoint> ViewPointOf(const ViewFrame& frame, const ViewDirection& d) {
    return ViewPoints(frame).Of(d);
}

ViewPoints::ViewPoints(const ViewFrame& frame)
    : frame_(frame),
      reach_across_(ReachAcross(frame)),
      reach_down_(ReachDown(frame)),
      per_reach_across_(1 / reach_across_),
      per_reach_down_(1 / reach_down_),
      limit_(std::min(LargerHalfAngle(frame), kPi)) {
    const double lens_width =
        frame.projection == ViewProjection::kDualFisheye ? frame.width / 2.0 : frame.width;
    radius_ = reach_across_ > 0 && reach_down_ > 0
                  ? std::min(lens_width / 2 * limit_ / reach_across_,
                             frame.height / 2.0 * limit_ / reach_down_)
                  : 1;
    per_half_lens_width_ = 2 / lens_width;
    per_half_height_ = 2 / static_cast<double>(frame.height);
}

std::optional<ViewPoint> ViewPoints::Of(const ViewDirection& d) const {
    const ViewFrame& frame = frame_;
    if (frame.projection == ViewProjection::kEquiAngularCube) {
        return EquiAngularPointOf(frame, d);
    }
    // Back into v360's axes (and for a dual fisheye, the lens that faces d).
    double x = -d.x;
    const double y = -d.y;
    double z = -d.z;
    const bool back_lens = frame.projection == ViewProjection::kDualFisheye && z < 0;
    if (back_lens) {
        x = -x;
        z = -z;
    }
    const double side = std::sqrt(x * x + y * y);
    double u = 0;
    double v = 0;
    switch (frame.projection) {
        case ViewProjection::kFlat:
            if (z <= 0) {
                return std::nullopt;
            }
            {
                const double per_z = 1 / z;
                u = x * per_z * per_reach_across_;
                v = y * per_z * per_reach_down_;
            }
            break;
        case ViewProjection::kFisheye:
        case ViewProjection::kDualFisheye: {
            if (z < 0 && limit_ <= kPi / 2) {
                return std::nullopt;  // behind a lens of at most 180 degrees
            }
            const double angle = ArcTangent2(side, z);
            if (angle > limit_) {
                return std::nullopt;
            }
            const double scale = side > 0 ? angle / side : 0;
            u = x * scale * per_reach_across_;
            v = y * scale * per_reach_down_;
            break;
        }
        case ViewProjection::kStereographic:
        case ViewProjection::kEquisolid:
        case ViewProjection::kOrthographic: {
            if (frame.projection == ViewProjection::kOrthographic && z < 0) {
                return std::nullopt;  // the back half of the sphere lies behind the front
            }
            const double scale = side > 0 ? RadialScale(frame.projection, side, z) : 0;
            u = x * scale * per_reach_across_;
            v = y * scale * per_reach_down_;
            break;
        }
        case ViewProjection::kCylindrical:
            u = ArcTangent2(x, z) * per_reach_across_;
            v = y / std::sqrt(x * x + z * z) * per_reach_down_;
            break;
        case ViewProjection::kMercator: {
            // asinh(y / ring) = log((|y| + |d|) / ring), of y's sign.
            const double ring = std::sqrt(x * x + z * z);
            const double length = std::sqrt(ring * ring + y * y);
            u = ArcTangent2(x, z) * (1 / kPi);
            v = std::copysign(std::log((std::fabs(y) + length) / ring), y) * (1 / kPi);
            break;
        }
        case ViewProjection::kHalfEquirect:
            u = ArcTangent2(x, z) * (2 / kPi);
            v = ArcTangent2(y, std::sqrt(x * x + z * z)) * (2 / kPi);
            break;
        case ViewProjection::kEquiAngularCube:
            break;
    }
    if (!(std::fabs(u) <= 1 && std::fabs(v) <= 1)) {
        return std::nullopt;
    }
    if (frame.projection == ViewProjection::kDualFisheye) {
        const double lens_width = frame.width / 2.0;
        return ViewPoint{(u + 1) * lens_width / 2 + (back_lens ? 0 : lens_width),
                         (v + 1) * frame.height / 2};
    }
    return ViewPoint{(u + 1) * frame.width / 2, (v + 1) * frame.height / 2};
}

ViewTexel ViewPoints::TexelStandingFor(int x, int y) const {
    const ViewFrame& frame = frame_;
    if (frame.projection != ViewProjection::kFisheye &&
        frame.projection != ViewProjection::kDualFisheye) {
        return {x, y};
    }
    // The texel centre's reaches from its lens's centre, as DirectionWithReaches has them.
    const bool dual = frame.projection == ViewProjection::kDualFisheye;
    const double lens_width = dual ? frame.width / 2.0 : frame.width;
    const double lens_left = dual && 2 * x >= frame.width ? lens_width : 0;
    const double u = (x + 0.5 - lens_left) * per_half_lens_width_ - 1;
    const double v = (y + 0.5) * per_half_height_ - 1;
    const double across = u * reach_across_;
    const double down = v * reach_down_;
    const double square = across * across + down * down;
    if (square <= limit_ * limit_) {
        return {x, y};
    }
    // Onto the circle, then three quarters of a texel further in (of its
    // smaller radius in texels), so the texel found has its centre inside.
    const double scale =
        std::max(0.0, limit_ / std::sqrt(square) * (1 - 0.75 / std::max(radius_, 1.0)));
    const double inside_x = lens_left + (u * scale + 1) * lens_width / 2;
    const double inside_y = (v * scale + 1) * frame.height / 2;
    const auto clamp = [](double p, int size) {
        return std::clamp(static_cast<int>(std::floor(p)), 0, size - 1);
    };
    return {clamp(inside_x, frame.width), clamp(inside_y, frame.height)};
}
