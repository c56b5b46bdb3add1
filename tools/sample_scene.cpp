// Shading of the sample scene. Everything is decided by heading and elevation
// (degrees), so lines of constant heading or elevation come out straight in the
// panorama and the letters stand upright in it.
#include "tools/sample_scene.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "tools/stroke_font.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = 180 / kPi;

SceneColour Mix(SceneColour a, SceneColour b, double t) {
    const auto f = static_cast<float>(t);
    return {a.red + (b.red - a.red) * f, a.green + (b.green - a.green) * f,
            a.blue + (b.blue - a.blue) * f};
}

// Heading difference folded into [-180, 180).
double HeadingDelta(double heading, double reference) {
    double d = std::fmod(heading - reference, 360.0);
    if (d < -180) d += 360;
    if (d >= 180) d -= 360;
    return d;
}

constexpr SceneColour kHorizonSky = {0.86f, 0.91f, 0.96f};
constexpr SceneColour kZenithSky = {0.09f, 0.22f, 0.55f};
constexpr SceneColour kSunGlow = {1.0f, 0.83f, 0.55f};
constexpr SceneColour kSunDisc = {1.0f, 0.98f, 0.88f};
constexpr SceneColour kGridLine = {0.12f, 0.10f, 0.08f};
constexpr SceneColour kHorizonLine = {0.10f, 0.10f, 0.12f};
constexpr SceneColour kLetter = {0.08f, 0.10f, 0.26f};
constexpr SceneColour kNorthLetter = {0.78f, 0.10f, 0.08f};
constexpr SceneColour kZenithMarker = {0.85f, 0.12f, 0.10f};
constexpr SceneColour kNadirMarker = {0.98f, 0.86f, 0.15f};

// The sun stands in the east-south-east, inside the -X face.
constexpr double kSunHeading = 120;
constexpr double kSunElevation = 25;
constexpr double kSunRadius = 2.5;

// Ground cells: 15 degrees of heading by 10 degrees of depression.
constexpr double kCellHeading = 15;
constexpr double kCellElevation = 10;
// Grid lines are as wide in heading as in elevation, so they come out straight and
// evenly wide in the panorama (and narrow toward the poles on the cube faces, which
// is why meridians stop short of the poles).
constexpr double kGridHalfWidth = 0.18;  // degrees
constexpr double kSkyGridStep = 30;
constexpr double kHorizonHalfWidth = 0.4;  // degrees

struct CompassPoint {
    double heading;
    std::string_view letter;
    std::string_view axis;
};
constexpr CompassPoint kCompass[4] = {
    {0, "N", "-Z"}, {90, "E", "-X"}, {180, "S", "+Z"}, {270, "W", "+X"}};

// Letters: glyph unit in degrees and the elevation of the top of each line.
constexpr double kLetterUnit = 2.2;
constexpr double kLetterTop = 11.0 + kGlyphHeight * kLetterUnit;
constexpr double kAxisUnit = 0.9;
constexpr double kAxisTop = 2.5 + kGlyphHeight * kAxisUnit;
constexpr float kStrokeHalfWidth = 0.6f;  // glyph units

// Ground colour of each compass quadrant, blended with cos^2 weights (they sum to 1).
constexpr SceneColour kQuadrantGround[4] = {
    {0.30f, 0.46f, 0.24f}, {0.58f, 0.47f, 0.24f}, {0.58f, 0.31f, 0.24f}, {0.34f, 0.38f, 0.48f}};

SceneColour Sky(double heading, double elevation, double sunAngle) {
    SceneColour c = Mix(kHorizonSky, kZenithSky, std::pow(elevation / 90, 0.55));
    c = Mix(c, kSunGlow, 0.6 * std::exp(-sunAngle / 10) + 0.3 * std::exp(-sunAngle / 40));
    // Faint grid of constant heading and elevation. Meridians stop at 60 degrees: nearer
    // the zenith they would be thinner than a face pixel.
    const double dh =
        std::fabs(HeadingDelta(heading, std::round(heading / kSkyGridStep) * kSkyGridStep));
    const double de = std::fabs(elevation - std::round(elevation / kSkyGridStep) * kSkyGridStep);
    const bool meridian = elevation < 60 && dh < kGridHalfWidth;
    if (meridian || (elevation > 1 && de < kGridHalfWidth)) c = Mix(c, {1, 1, 1}, 0.35);
    if (sunAngle < kSunRadius) c = kSunDisc;
    return c;
}

SceneColour Ground(double heading, double elevation) {
    SceneColour c = {0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const double w = std::max(0.0, std::cos((heading - 90 * i) / kDegrees));
        c = {c.red + kQuadrantGround[i].red * static_cast<float>(w * w),
             c.green + kQuadrantGround[i].green * static_cast<float>(w * w),
             c.blue + kQuadrantGround[i].blue * static_cast<float>(w * w)};
    }
    const double depression = -elevation;
    const auto column = static_cast<long>(std::floor(heading / kCellHeading));
    const auto row = static_cast<long>(std::floor(depression / kCellElevation));
    if ((column + row) % 2 != 0) c = Mix(c, {0, 0, 0}, 0.22);
    const double dh =
        std::fabs(HeadingDelta(heading, std::round(heading / kCellHeading) * kCellHeading));
    const double de =
        std::fabs(depression - std::round(depression / kCellElevation) * kCellElevation);
    const bool meridian = depression < 70 && dh < kGridHalfWidth;
    if (meridian || de < kGridHalfWidth) c = Mix(c, kGridLine, 0.7);
    // Haze toward the horizon.
    return Mix(c, kHorizonSky, 0.45 * std::exp(-depression / 5));
}

// Ink of the compass letters at this heading and elevation, or the colour unchanged.
SceneColour Letters(SceneColour c, double heading, double elevation) {
    const CompassPoint& point = kCompass[static_cast<int>(std::round(heading / 90)) % 4];
    const double dh = HeadingDelta(heading, point.heading);
    const auto ink = [&](std::string_view text, double unit, double top, SceneColour colour) {
        const auto gx = static_cast<float>(dh / unit + TextWidth(text) / 2);
        const auto gy = static_cast<float>((top - elevation) / unit);
        return TextStrokeDistance(text, gx, gy) < kStrokeHalfWidth ? colour : c;
    };
    c = ink(point.letter, kLetterUnit, kLetterTop, point.heading == 0 ? kNorthLetter : kLetter);
    return ink(point.axis, kAxisUnit, kAxisTop, kLetter);
}

// A ring with a centre dot, angle degrees from the pole it marks.
bool PoleMarker(double angle) { return angle < 1.0 || std::fabs(angle - 4) < 0.4; }

}  // namespace

SceneColour ShadeDirection(double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    x /= length;
    y /= length;
    z /= length;
    const double elevation = std::asin(std::clamp(y, -1.0, 1.0)) * kDegrees;
    double heading = std::atan2(-x, -z) * kDegrees;  // east is -X, north is -Z
    if (heading < 0) heading += 360;

    SceneColour c;
    if (elevation >= 0) {
        const double se = kSunElevation / kDegrees;
        const double sh = kSunHeading / kDegrees;
        // Sun direction: east component -x, north component -z.
        const double sun[3] = {-std::cos(se) * std::sin(sh), std::sin(se),
                               -std::cos(se) * std::cos(sh)};
        const double cosine = std::clamp(x * sun[0] + y * sun[1] + z * sun[2], -1.0, 1.0);
        c = Sky(heading, elevation, std::acos(cosine) * kDegrees);
    } else {
        c = Ground(heading, elevation);
    }
    if (std::fabs(elevation) < kHorizonHalfWidth) c = kHorizonLine;
    if (elevation > 1 && elevation < kLetterTop + 1) c = Letters(c, heading, elevation);
    if (PoleMarker(90 - elevation)) c = kZenithMarker;
    if (PoleMarker(90 + elevation)) c = kNadirMarker;
    return c;
}
