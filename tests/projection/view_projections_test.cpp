// The view projections: the direction of the centre and of the edges for a
// field of view, the fields that follow from one and the aspect, a fisheye's
// outside seeing nothing, the lenses and cells where v360 has them, and every
// point coming back from its direction.
#include "projection/view_projections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "projection/projection_names.h"

namespace {

// Angles are turned into degrees throughout by multiplying by 180 / kPi.
constexpr double kPi = 3.14159265358979323846;

// The views the table holds beyond the public API's names.
const ViewProjection kSinusoidal = *ViewProjectionNamed("sinusoidal");
// Builds a frame for a view reached only by its name. The empty request leaves FrameOf to choose
// the row's own fields of view. The name must be one that ViewProjectionNamed knows, since the
// result is dereferenced without a check.
ViewFrame Named(const char* name, int width, int height) {
    return FrameOf(*ViewProjectionNamed(name), width, height, {});
}

// The angles of d: to the right of forward (longitude) and up from the
// horizon (latitude), in degrees, in the view's axes (forward -Z, up +Y, right -X).
double RightOf(const ViewDirection& d) { return std::atan2(-d.x, -d.z) * 180 / kPi; }
// Using hypot of x and z keeps the latitude within -90 to 90. For example, (0, 1, -1) gives
// atan2(1, 1), which is 45 degrees up.
double UpOf(const ViewDirection& d) { return std::atan2(d.y, std::hypot(d.x, d.z)) * 180 / kPi; }
// The angle between d and forward, in degrees.
double OffForward(const ViewDirection& d) {
    // Dividing by the length lets callers pass directions that are not of unit length. -z over the
    // length is the cosine against forward (0, 0, -1), so (0, 0, 2) gives acos(-1), which is 180.
    return std::acos(-d.z / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z)) * 180 / kPi;
}

// For each frame, the pixel centre must look straight forward, and the edge midpoints must look
// out by the expected angles. For example, a flat 200 x 100 frame with a 90 degree horizontal
// field has its right edge 45 degrees right of forward.
TEST(ViewProjections, CentreAndEdgesLookWhereTheFieldOfViewSays) {
    // The expected edge angles are normally half of each field of view. A fisheye of 270 across
    // puts its right edge at 135, past the side.
    struct Case {
        ViewProjection projection;
        int width, height;
        double h_fov, v_fov;
        double right_at_right_edge, up_at_top_edge;
    };
    // The 200 x 100 fisheye and orthographic cases use a vertical field that does not follow the
    // square's aspect. The frame is built directly from both fields, so FrameOf's derivation is
    // not involved.
    const Case cases[] = {
        {ViewProjection::kFlat, 200, 100, 90, 60, 45, 30},
        {ViewProjection::kFisheye, 200, 200, 180, 180, 90, 90},
        {ViewProjection::kFisheye, 200, 100, 270, 135, 135, 67.5},
        {ViewProjection::kCylindrical, 200, 100, 180, 90, 90, 45},
        {ViewProjection::kMercator, 200, 200, 360, 360, 180, 85.0511287798},
        {ViewProjection::kStereographic, 200, 200, 180, 180, 90, 90},
        {ViewProjection::kStereographic, 200, 100, 120, 60, 60, 30},
        {ViewProjection::kEquisolid, 200, 200, 180, 180, 90, 90},
        {ViewProjection::kOrthographic, 200, 100, 180, 60, 90, 30},
        {ViewProjection::kHalfEquirect, 200, 200, 180, 180, 90, 90},
        {kSinusoidal, 200, 100, 360, 180, 180, 90},
    };
    // Each case traces its projection's name, so a failure shows which row broke.
    for (const Case& c : cases) {
        SCOPED_TRACE(ViewProjectionName(c.projection));
        const ViewFrame frame{c.projection, c.width, c.height, c.h_fov, c.v_fov};
        // Points are continuous pixel coordinates: 0 and the width are the outer edges, and width
        // / 2.0 is the exact middle even for odd widths.
        const ViewDirection centre = *ViewDirectionOf(frame, c.width / 2.0, c.height / 2.0);
        EXPECT_NEAR(OffForward(centre), 0, 1e-9);
        const ViewDirection right = *ViewDirectionOf(frame, c.width, c.height / 2.0);
        const ViewDirection left = *ViewDirectionOf(frame, 0, c.height / 2.0);
        const ViewDirection top = *ViewDirectionOf(frame, c.width / 2.0, 0);
        const ViewDirection bottom = *ViewDirectionOf(frame, c.width / 2.0, c.height);
        // An edge at 180 looks straight back, where atan2 may give +180 or -180 depending on
        // rounding. So only the magnitude is checked, and the left edge is left out.
        if (c.right_at_right_edge < 180) {
            EXPECT_NEAR(RightOf(right), c.right_at_right_edge, 1e-9);
            EXPECT_NEAR(RightOf(left), -c.right_at_right_edge, 1e-9);
        } else {
            EXPECT_NEAR(std::fabs(RightOf(right)), 180, 1e-9);
        }
        // The right edge's midpoint must stay on the horizon in every projection listed.
        EXPECT_NEAR(UpOf(right), 0, 1e-9);
        // At 90 or beyond, latitude saturates at 90, so UpOf cannot tell such tops apart. Those
        // cases check the angle off forward and that the direction points up (y > 0) instead. For
        // example, the 180 degree fisheye's top is 90 off forward.
        if (c.up_at_top_edge < 90) {
            EXPECT_NEAR(UpOf(top), c.up_at_top_edge, 1e-9);
            EXPECT_NEAR(UpOf(bottom), -c.up_at_top_edge, 1e-9);
        } else {
            EXPECT_NEAR(OffForward(top), c.up_at_top_edge, 1e-9);
            EXPECT_GT(top.y, 0);
        }
    }
}

// Every frame here is 200 x 100, an aspect of 2. The unrequested fields must follow from the
// requested one through each projection's own law, or from the row's defaults when the request is
// empty.
TEST(ViewProjections, FieldsOfViewFollowFromOneAndTheAspect) {
    struct Case {
        ViewProjection projection;
        FieldOfViewRequest request;
        double h_fov, v_fov;
    };
    // With 90 degrees across, the half-width tangent is 1, so the half-height tangent is 0.5 and v
    // is 2 atan 0.5, about 53.13 degrees. The diagonal's half tangent is hypot(1, 0.5), about
    // 1.118.
    const double flat_v = 2 * std::atan(0.5) * 180 / kPi;  // tan 45 degrees times 1/2
    const double flat_d = 2 * std::atan(std::hypot(1.0, 0.5)) * 180 / kPi;
    // The fisheye is linear in angle: 120 up gives 240 across, and a diagonal of 200 sqrt 1.25
    // splits as 200 by 100. The cylindrical frame is linear across and tangent up and down, so a
    // half-width of pi/2 radians gives a half-height of pi/4 and v = 2 atan(pi/4). For og,
    // sin(v/2) = 0.5 sin 90 gives v = 60. When both fields are given (100, 20), both are kept, and
    // hequirect stays 180 by 180 whatever is asked.
    const Case cases[] = {
        {ViewProjection::kFlat, {}, 90, flat_v},
        {ViewProjection::kFlat, {90.0, std::nullopt, std::nullopt}, 90, flat_v},
        {ViewProjection::kFlat, {std::nullopt, flat_v, std::nullopt}, 90, flat_v},
        {ViewProjection::kFlat, {std::nullopt, std::nullopt, flat_d}, 90, flat_v},
        {ViewProjection::kFlat, {100.0, 20.0, std::nullopt}, 100, 20},
        {ViewProjection::kFisheye, {}, 180, 90},
        {ViewProjection::kFisheye, {std::nullopt, 120.0, std::nullopt}, 240, 120},
        {ViewProjection::kFisheye, {std::nullopt, std::nullopt, 200 * std::sqrt(1.25)}, 200, 100},
        {ViewProjection::kCylindrical,
         {180.0, std::nullopt, std::nullopt},
         180,
         2 * std::atan(kPi / 4) * 180 / kPi},
        // sg: the tangent of a quarter of the field of view; equisolid its
        // sine; og the sine of half of it; a dual fisheye's aspect is a lens's.
        {ViewProjection::kStereographic, {}, 180, 4 * std::atan(0.5) * 180 / kPi},
        {ViewProjection::kEquisolid, {}, 180, 4 * std::asin(std::sqrt(0.125)) * 180 / kPi},
        {ViewProjection::kOrthographic, {}, 180, 60},
        {ViewProjection::kDualFisheye, {}, 180, 180},
        {ViewProjection::kHalfEquirect, {120.0, std::nullopt, std::nullopt}, 180, 180},
    };
    // The request is the only input besides the fixed 200 x 100 size, so the differences between
    // cases come from the projections alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(ViewProjectionName(c.projection));
        const ViewFrame frame = FrameOf(c.projection, 200, 100, c.request);
        EXPECT_NEAR(frame.h_fov, c.h_fov, 1e-9);
        EXPECT_NEAR(frame.v_fov, c.v_fov, 1e-9);
    }
}

// The square fisheye's circle has a radius of 50 around (50, 50). (1, 1) lies about 69.3 from the
// centre, which is outside. (50, 0.5) lies 49.5 away and (15.5, 15.5) about 48.8 away, both
// inside.
TEST(ViewProjections, AFisheyeSeesNothingOutsideItsCircle) {
    const ViewFrame square{ViewProjection::kFisheye, 100, 100, 180, 180};
    EXPECT_FALSE(ViewDirectionOf(square, 1, 1));
    EXPECT_FALSE(ViewDirectionOf(square, 99, 99));
    EXPECT_TRUE(ViewDirectionOf(square, 50, 0.5));
    EXPECT_TRUE(ViewDirectionOf(square, 15.5, 15.5));  // just inside the circle
    // Behind the view: the circle of 360 degrees holds every direction once.
    const ViewFrame whole{ViewProjection::kFisheye, 100, 100, 360, 360};
    // Near the rim of the 360 degree circle, the direction is close to straight back, so it needs
    // a tolerance of 0.01 degrees. (99, 99) still falls outside that circle.
    EXPECT_NEAR(OffForward(*ViewDirectionOf(whole, 99.999, 50)), 180, 0.01);
    EXPECT_FALSE(ViewDirectionOf(whole, 99, 99));
    // Behind a flat view nothing shows.
    const ViewFrame flat{ViewProjection::kFlat, 100, 100, 90, 90};
    // Straight back, (0, 0, 1), has no point on a flat frame, so ViewPointOf returns nothing.
    EXPECT_FALSE(ViewPointOf(flat, ViewDirection{0, 0, 1}));
}

// The points that pin the lenses' and the cells' places and their outsides:
// v360's layouts, each point's direction (or nothing).
TEST(ViewProjections, LensesCellsAndOutsidesSitWhereV360HasThem) {
    // r is each component of a unit direction halfway between two axes, at 45 degrees to both.
    const double r = 1 / std::sqrt(2.0);
    struct Case {
        const char* what;
        ViewFrame frame;
        double x, y;
        std::optional<ViewDirection> expected;  // of unit length
    };
    // Two lenses of 200 x 200 side by side, each covering 180 degrees.
    const ViewFrame dual{ViewProjection::kDualFisheye, 400, 200, 180, 180};
    // Faces of 100 x 100 within 2 pixels of padding: at 2 to 302 across, 2 to
    // 102 and 106 to 206 down.
    const ViewFrame eac{ViewProjection::kEquiAngularCube, 304, 208, 360, 360};
    // Two pixels past the edge of a face 100 pixels wide is 2 / 50 = 0.04 beyond the face
    // coordinate 1. The direction (0, 1.04, -1) is normalised by this factor.
    const double beyond = 1 / std::hypot(1, 1.04);  // 2 pixels past an edge: 1.04 on the face
    // The equi-angular cube's cell centres lie at 52, 152 and 252 across and at 52 and 156 down.
    // At x = 127, the point is 25 pixels left of the front's centre, which is face coordinate 0.5.
    // Being equi-angular, that is half of 45 degrees. In the sinusoidal frame, 1.8 degrees per
    // pixel makes y = 50/3 a latitude of 60. There, the 25 pixels right of centre (45 degrees at
    // the equator) are divided by cos 60 = 0.5, giving 90 degrees right. For cylindricalea,
    // halfway down the top half gives sin(latitude) = 0.5.
    const Case cases[] = {
        {"dfisheye: the right lens looks forward", dual, 300, 100, ViewDirection{0, 0, -1}},
        {"dfisheye: the left lens looks back", dual, 100, 100, ViewDirection{0, 0, 1}},
        {"dfisheye: both outer edges look right", dual, 400, 100, ViewDirection{-1, 0, 0}},
        {"dfisheye: the left lens's left edge too", dual, 0, 100, ViewDirection{-1, 0, 0}},
        {"dfisheye: the top looks up", dual, 300, 0, ViewDirection{0, 1, 0}},
        {"dfisheye: a lens's corner sees nothing", dual, 1, 1, std::nullopt},
        {"eac: top left holds left", eac, 52, 52, ViewDirection{1, 0, 0}},
        {"eac: top middle holds front", eac, 152, 52, ViewDirection{0, 0, -1}},
        {"eac: top right holds right", eac, 252, 52, ViewDirection{-1, 0, 0}},
        {"eac: bottom left holds down", eac, 52, 156, ViewDirection{0, -1, 0}},
        {"eac: bottom middle holds back", eac, 152, 156, ViewDirection{0, 0, 1}},
        {"eac: bottom right holds up", eac, 252, 156, ViewDirection{0, 1, 0}},
        {"eac: front's top edge looks 45 degrees up", eac, 152, 2, ViewDirection{0, r, -r}},
        {"eac: the padding above it looks on, as v360's", eac, 152, 0,
         ViewDirection{0, 1.04 * beyond, -beyond}},
        {"eac: the faces of a row meet without padding", eac, 102, 52, ViewDirection{r, 0, -r}},
        // The lower cells are turned: back's up is to its cell's right, down's to the left.
        {"eac: back's cell's top edge looks right", eac, 152, 106, ViewDirection{-r, 0, r}},
        {"eac: down's cell's top edge looks right", eac, 52, 106, ViewDirection{-r, -r, 0}},
        {"eac: a quarter across the front is 22.5 degrees", eac, 127, 52,
         ViewDirection{std::sin(kPi / 8), 0, -std::cos(kPi / 8)}},
        {"og: the corner lies outside the sphere",
         {ViewProjection::kOrthographic, 64, 64, 180, 180},
         1,
         1,
         std::nullopt},
        {"equisolid: the whole sphere's corner sees nothing",
         {ViewProjection::kEquisolid, 64, 64, 360, 360},
         1,
         1,
         std::nullopt},
        {"sg: its corner looks behind the side",
         {ViewProjection::kStereographic, 64, 64, 180, 180},
         0,
         32,
         ViewDirection{1, 0, 0}},
        {"sinusoidal: a corner lies outside the sinusoid", FrameOf(kSinusoidal, 200, 100, {}), 1, 1,
         std::nullopt},
        {"sinusoidal: a quarter across the equator looks right", FrameOf(kSinusoidal, 200, 100, {}),
         150, 50, ViewDirection{-1, 0, 0}},
        {"sinusoidal: at 60 degrees up, longitude is twice as wide",
         FrameOf(kSinusoidal, 200, 100, {}), 125, 50.0 / 3,
         ViewDirection{-0.5, std::sqrt(0.75), 0}},
        {"hammer: the equator's right end looks back", Named("hammer", 200, 100), 200, 50,
         ViewDirection{0, 0, 1}},
        {"hammer: a corner lies outside the ellipse", Named("hammer", 200, 100), 1, 1,
         std::nullopt},
        {"cylindricalea: half way down the top half is 30 degrees up",
         Named("cylindricalea", 200, 100), 100, 25, ViewDirection{0, 0.5, -std::sqrt(0.75)}},
        {"pannini: twice the tangent of half the longitude across",
         FrameOf(*ViewProjectionNamed("pannini"), 200, 200,
                 {2 * 2 * std::atan(0.5) * 180 / kPi, {}, {}}),
         200, 100, ViewDirection{-0.8, 0, -0.6}},
        {"perspective: a corner lies beyond the horizon", Named("perspective", 64, 64), 1, 1,
         std::nullopt},
        {"barrel: the band's centre looks forward", Named("barrel", 500, 200), 200, 100,
         ViewDirection{0, 0, -1}},
        {"barrel: the top cap holds up", Named("barrel", 500, 200), 450, 50,
         ViewDirection{0, 1, 0}},
        {"barrel: the bottom cap holds down", Named("barrel", 500, 200), 450, 150,
         ViewDirection{0, -1, 0}},
        {"barrelsplit: the lower band's middle looks back", Named("barrelsplit", 768, 512), 256,
         384, ViewDirection{0, 0, 1}},
        {"barrelsplit: the front's top cap looks up ahead", Named("barrelsplit", 768, 512), 640, 64,
         ViewDirection{0, 2 / std::sqrt(5.0), -1 / std::sqrt(5.0)}},
        {"ball: the rim looks back", Named("ball", 64, 64), 64, 32, ViewDirection{0, 0, 1}},
        {"tetrahedron: the centre looks right", Named("tetrahedron", 64, 64), 32, 32,
         ViewDirection{-1, 0, 0}},
        {"octahedron: a corner looks back", Named("octahedron", 64, 64), 0, 0,
         ViewDirection{0, 0, 1}},
        {"octahedron: the middle of the top edge looks up", Named("octahedron", 64, 64), 32, 0,
         ViewDirection{0, 1, 0}},
        {"tsp: the left half's centre looks forward", Named("tsp", 64, 64), 16, 32,
         ViewDirection{0, 0, -1}},
        {"tsp: the small square's centre looks back", Named("tsp", 64, 64), 48, 32,
         ViewDirection{0, 0, 1}},
        {"hequirect: the top edge looks up",
         {ViewProjection::kHalfEquirect, 64, 64, 180, 180},
         32,
         0,
         ViewDirection{0, 1, 0}},
    };
    // Each point's result must exist exactly when a direction is expected. The comparison is made
    // after normalising, because ViewDirectionOf need not return unit vectors.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<ViewDirection> d = ViewDirectionOf(c.frame, c.x, c.y);
        // ASSERT stops the case before expected is dereferenced when only one side has a value.
        ASSERT_EQ(d.has_value(), c.expected.has_value());
        if (!d) {
            continue;
        }
        const double length = std::sqrt(d->x * d->x + d->y * d->y + d->z * d->z);
        EXPECT_NEAR(d->x / length, c.expected->x, 1e-9);
        EXPECT_NEAR(d->y / length, c.expected->y, 1e-9);
        EXPECT_NEAR(d->z / length, c.expected->z, 1e-9);
    }
}

// Each pixel centre that sees something must map back to itself through ViewPointOf.
TEST(ViewProjections, EveryPointComesBackFromItsDirection) {
    // Several frames use fields beyond the defaults (sg 250, equisolid 300, fisheye 220) so that
    // the inverse is tested past 180 degrees as well.
    const ViewFrame frames[] = {
        {ViewProjection::kDualFisheye, 128, 64, 180, 180},
        {ViewProjection::kStereographic, 64, 48, 250, 200},
        {ViewProjection::kEquisolid, 64, 64, 300, 300},
        {ViewProjection::kOrthographic, 64, 48, 180, 120},
        {ViewProjection::kHalfEquirect, 64, 64, 180, 180},
        {ViewProjection::kEquiAngularCube, 96, 64, 360, 360},
        {ViewProjection::kFlat, 64, 48, 100, 80},
        {ViewProjection::kFisheye, 64, 64, 220, 220},
        {ViewProjection::kCylindrical, 64, 32, 300, 120},
        {ViewProjection::kMercator, 64, 64, 360, 360},
        {kSinusoidal, 64, 32, 360, 180},
        Named("hammer", 64, 32),
        Named("cylindricalea", 64, 32),
        FrameOf(*ViewProjectionNamed("pannini"), 64, 48, {200, {}, {}}),
        Named("perspective", 64, 64),
        Named("barrelsplit", 96, 64),
        Named("ball", 64, 64),
        Named("tetrahedron", 64, 64),
        Named("octahedron", 64, 64),
        Named("tsp", 64, 64),
    };
    for (const ViewFrame& frame : frames) {
        SCOPED_TRACE(ViewProjectionName(frame.projection));
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                // Only pixel centres are sampled. Points where ViewDirectionOf yields nothing are
                // skipped, not checked.
                const std::optional<ViewDirection> d = ViewDirectionOf(frame, x + 0.5, y + 0.5);
                if (!d) {
                    continue;
                }
                const std::optional<ViewPoint> point = ViewPointOf(frame, *d);
                // A direction that came from a visible pixel must always have a point.
                ASSERT_TRUE(point) << x << ", " << y;
                // An equi-angular cube map's padding shows what its faces show,
                // and the split barrel's caps' corners what its band shows.
                const int row = y % (frame.height / 2);
                // Padding pixels, and the split barrel's right third (3x >= 2 width), can share a
                // direction with another pixel. So the point returned may be elsewhere, and only
                // the direction found there is compared.
                if ((frame.projection == ViewProjection::kEquiAngularCube &&
                     (x < 2 || x >= frame.width - 2 || row < 2 || row >= frame.height / 2 - 2)) ||
                    (frame.projection == *ViewProjectionNamed("barrelsplit") &&
                     3 * x >= 2 * frame.width)) {
                    const ViewDirection e = *ViewDirectionOf(frame, point->x, point->y);
                    // scale brings e to d's length, because neither direction is assumed to be of
                    // unit length.
                    const double scale = std::sqrt((d->x * d->x + d->y * d->y + d->z * d->z) /
                                                   (e.x * e.x + e.y * e.y + e.z * e.z));
                    EXPECT_NEAR(e.x * scale, d->x, 1e-9) << x << ", " << y;
                    EXPECT_NEAR(e.y * scale, d->y, 1e-9) << x << ", " << y;
                    EXPECT_NEAR(e.z * scale, d->z, 1e-9) << x << ", " << y;
                    continue;
                }
                // Every other visible pixel must return to its own centre within 1e-9.
                EXPECT_NEAR(point->x, x + 0.5, 1e-9);
                EXPECT_NEAR(point->y, y + 0.5, 1e-9);
            }
        }
    }
}

// Every row of the table, at its default fields of view: the pass's tables
// (a separable row's per column and row) give the direction the row's own
// function gives, each point comes back from its direction, and a texel a
// filter reads in another's place is one the view shows.
TEST(ViewProjections, EveryRowsTablesAndFunctionsAgree) {
    // Every row of the table is checked, at the default fields of view for its size.
    for (const ViewProjection projection : AllViewProjections()) {
        SCOPED_TRACE(ViewProjectionName(projection));
        const ViewCells cells = CellsOf(projection);
        // Each cell is 48 pixels square, so cell boundaries fall on whole pixels.
        const ViewFrame frame = FrameOf(projection, 48 * cells.across, 48 * cells.down, {});
        // n is the number of subsamples per pixel along each axis. Subsample (c, r) sits at ((c +
        // 0.5) / n, (r + 0.5) / n), so c = 3 gives x = 1.75.
        const int n = 2;
        const ViewDirections directions(frame, n);
        const ViewPoints points(frame);
        int seen = 0;
        for (int r = 0; r < frame.height * n; ++r) {
            for (int c = 0; c < frame.width * n; ++c) {
                const double x = (c + 0.5) / n;
                const double y = (r + 0.5) / n;
                const std::optional<ViewDirection> slow = ViewDirectionOf(frame, x, y);
                // The precomputed table must match the direct function exactly, not just
                // approximately, both in whether a direction exists and in its components.
                const std::optional<ViewDirection> fast = directions.Direction(c, r);
                ASSERT_EQ(slow.has_value(), fast.has_value()) << c << ", " << r;
                if (!slow) {
                    continue;
                }
                ++seen;
                EXPECT_EQ(slow->x, fast->x);
                EXPECT_EQ(slow->y, fast->y);
                EXPECT_EQ(slow->z, fast->z);
                // The round trip compares by angle: the cosine between the two directions must be
                // within 1e-12 of 1. This lets a point that lands on another pixel with the same
                // direction still pass.
                const std::optional<ViewPoint> back = points.Of(*slow);
                ASSERT_TRUE(back) << c << ", " << r;
                const std::optional<ViewDirection> again = ViewDirectionOf(frame, back->x, back->y);
                ASSERT_TRUE(again);
                const double dot = slow->x * again->x + slow->y * again->y + slow->z * again->z;
                const double lengths =
                    std::sqrt((slow->x * slow->x + slow->y * slow->y + slow->z * slow->z) *
                              (again->x * again->x + again->y * again->y + again->z * again->z));
                EXPECT_NEAR(dot / lengths, 1, 1e-12) << c << ", " << r;
            }
        }
        // There are n * n = 4 subsamples per pixel, so this requires more than a quarter of them
        // to see something.
        EXPECT_GT(seen, frame.width * frame.height);  // most of the image sees something
        // TexelStandingFor gives the texel a filter reads in place of (x, y). Whenever that texel
        // is a different one, its centre must be visible.
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                const ViewTexel texel = points.TexelStandingFor(x, y);
                if (texel.x == x && texel.y == y) {
                    continue;
                }
                EXPECT_TRUE(ViewDirectionOf(frame, texel.x + 0.5, texel.y + 0.5))
                    << x << ", " << y << " stands for " << texel.x << ", " << texel.y;
            }
        }
    }
}

// One table of names: each name once, each view's names back to it, the
// views listed in the table's order, and a cube map by its shape as a source.
TEST(ViewProjections, EveryNameIsOnceAndNamesItsProjection) {
    // insert's second is false for a name already seen, which flags duplicates.
    std::set<std::string> names;
    for (const ProjectionNameRow& row : ProjectionNameTable()) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
        // Each name in the table must parse back to its row's kind.
        const std::optional<NamedProjection> named = ParseProjectionName(row.name);
        ASSERT_TRUE(named) << row.name;
        EXPECT_EQ(named->kind, row.projection.kind) << row.name;
    }
    std::string listed;
    // Walking the views in AllViewProjections' order builds the comma-separated list that
    // ViewNameList must equal.
    for (const ViewProjection projection : AllViewProjections()) {
        const ViewRow& row = RowOf(projection);
        for (const char* word : row.names) {
            // A view's names array may hold null entries, which are skipped.
            if (word) {
                EXPECT_EQ(ViewProjectionNamed(word), projection) << word;
            }
        }
        listed += (listed.empty() ? "" : ", ") + std::string(ViewProjectionName(projection));
        EXPECT_EQ(TakesFieldOfView(projection), row.takes_fov);
    }
    EXPECT_EQ(ViewNameList(), listed);
    // rfind with a position of 0 returning 0 means the list begins with exactly these names in
    // this order.
    EXPECT_EQ(ViewNameList().rfind("flat, fisheye, dfisheye, sg, equisolid, og, cylindrical", 0),
              0u);
    EXPECT_EQ(ViewProjectionNamed("he"), ViewProjection::kHalfEquirect);
    EXPECT_EQ(ViewProjectionNamed("stereographic"), ViewProjection::kStereographic);
    // A cube map named by its shape parses to the cube map kind with no layout set.
    const std::optional<NamedProjection> cube = ParseProjectionName("cube");
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->kind, NamedProjection::kCubeMap);
    EXPECT_FALSE(cube->layout);
    EXPECT_FALSE(ParseProjectionName("sphere"));
    // A value one past the last view has no name and must print as "?".
    EXPECT_STREQ(ViewProjectionName(static_cast<ViewProjection>(AllViewProjections().size())), "?");
}

}  // namespace
