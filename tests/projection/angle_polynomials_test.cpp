// The inlined arctangent and a fisheye's sine and cosine against the
// library's functions over the whole range each takes, in every quadrant and
// at the edges (the axes, the origin, the half turn): the sine and cosine
// within 1e-14, the arctangent within 1e-10.
#include "projection/angle_polynomials.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kClose = 1e-14;
constexpr double kCloseArcTangent = 1e-10;

TEST(AnglePolynomials, ArcTangent2IsTheLibrarysInEveryQuadrantAndOnTheAxes) {
    for (int i = 0; i <= 20000; ++i) {
        const double angle = -kPi + 2 * kPi * i / 20000;
        for (const double length : {1e-9, 0.5, 1.0, 3e4}) {
            const double y = length * std::sin(angle);
            const double x = length * std::cos(angle);
            ASSERT_NEAR(ArcTangent2(y, x), std::atan2(y, x), kCloseArcTangent) << y << ", " << x;
        }
    }
    const double axes[][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {2, 2}, {-2, -2}, {0, 0}};
    for (const auto& point : axes) {
        EXPECT_NEAR(ArcTangent2(point[0], point[1]), std::atan2(point[0], point[1]),
                    kCloseArcTangent);
    }
    for (const double t : {-1e6, -1.0, -1e-8, 0.0, 0.3, 1.0, 7.0}) {
        EXPECT_NEAR(ArcTangent(t), std::atan(t), kCloseArcTangent) << t;
    }
}

TEST(AnglePolynomials, SineOverAngleAndCosineHoldUpToAHalfTurn) {
    for (int i = 0; i <= 20000; ++i) {
        const double angle = kPi * i / 20000;
        const SineOverAngleAndCosine trig = SineOverAngleAndCosineOfSquare(angle * angle);
        const double sine_over_angle = angle > 0 ? std::sin(angle) / angle : 1;
        ASSERT_NEAR(trig.sine_over_angle, sine_over_angle, kClose) << angle;
        ASSERT_NEAR(trig.cosine, std::cos(angle), kClose) << angle;
    }
}

}  // namespace
