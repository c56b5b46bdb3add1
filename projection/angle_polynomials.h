// The arctangent, and the sine over the angle and the cosine of an angle given
// by its square, as polynomials the compiler inlines: the view projections
// call them once or twice per sample, where the library's functions (with
// their branches, range reductions and error handling) cost as much as the
// filtered read itself. Each is within 1e-14 of the library's value over the
// range it takes, so a position moves by far less than a filter weight's
// rounding (the arctangent, the cheapest of them for the equi-angular cube
// map's six a sample, is within 1e-10). The coefficients interpolate at
// Chebyshev points of the range.
#pragma once

#include <cmath>

namespace angle_polynomials {

constexpr double kPi = 3.14159265358979323846;

// The polynomial of c at s, in Estrin's order: pairs, then pairs of pairs, so
// the chain of dependent steps is four long, not as long as the terms (the
// portable build has no fused multiply-add, and a long chain is what costs).
inline double Estrin11(const double (&c)[11], double s) {
    const double s2 = s * s;
    const double s4 = s2 * s2;
    const double s8 = s4 * s4;
    const double low = (c[0] + c[1] * s) + (c[2] + c[3] * s) * s2 +
                       ((c[4] + c[5] * s) + (c[6] + c[7] * s) * s2) * s4;
    const double high = (c[8] + c[9] * s) + c[10] * s2;
    return low + high * s8;
}

inline double Estrin12(const double (&c)[12], double s) {
    const double s2 = s * s;
    const double s4 = s2 * s2;
    const double s8 = s4 * s4;
    const double low = (c[0] + c[1] * s) + (c[2] + c[3] * s) * s2 +
                       ((c[4] + c[5] * s) + (c[6] + c[7] * s) * s2) * s4;
    const double high = (c[8] + c[9] * s) + (c[10] + c[11] * s) * s2;
    return low + high * s8;
}

// a P(a^2) = atan(a) for 0 <= a <= 1, within 1e-10 of it relative: a
// position on a view of a few thousand texels moves by under 1e-6 of a texel,
// far below what moves a filtered level.
inline double ArcTangentOfRatio(double a) {
    constexpr double kTerms[] = {
        0.999999999929295,    -0.33333331290778956, 0.1999990109934213,    -0.14283813224745448,
        0.11091922779569607,  -0.08974171299234612, 0.07228276849074668,   -0.05395665866512899,
        0.033826198523911444, -0.01582831119806845, 0.0047324806728283875, -0.0006633950348865861};
    const double s = a * a;
    return a * Estrin12(kTerms, s);
}

}  // namespace angle_polynomials

// The angle of (x, y) from the x axis, -pi to pi, as std::atan2 (0 at the origin).
inline double ArcTangent2(double y, double x) {
    using angle_polynomials::kPi;
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    const double larger = ax > ay ? ax : ay;
    if (larger == 0) {
        return 0;
    }
    const double smaller = ax > ay ? ay : ax;
    double angle = angle_polynomials::ArcTangentOfRatio(smaller / larger);
    if (ay > ax) {
        angle = kPi / 2 - angle;
    }
    if (x < 0) {
        angle = kPi - angle;
    }
    return y < 0 ? -angle : angle;
}

// The arctangent of t, -pi / 2 to pi / 2.
inline double ArcTangent(double t) { return ArcTangent2(t, 1); }

// sin(a) / a and cos(a) for the angle a = sqrt(square), 0 <= a <= pi.
struct SineOverAngleAndCosine {
    double sine_over_angle;
    double cosine;
};
namespace angle_polynomials {
// The terms of sin(a) / a and of cos(a) in a^2 (the vector filter weights
// evaluate the same polynomials in the same order).
constexpr double kSineOverAngleTerms[11] = {
    0.9999999999999993,    -0.16666666666666455,   0.008333333333325522,   -0.00019841269840176334,
    2.755731914614709e-06, -2.505210518128469e-08, 1.6058963352081075e-10, -7.64591322012457e-13,
    2.799715871129135e-15, -7.606089209570978e-18, 5.309732968305356e-21};
constexpr double kCosineTerms[11] = {
    1.0000000000000009,     -0.5000000000000048,     0.041666666666677045,
    -0.0013888888888993155, 2.4801587306855396e-05,  -2.7557319357146434e-07,
    2.0876758194295448e-09, -1.1470727320109355e-11, 4.778854403917893e-14,
    -1.554765207068262e-16, 3.7168130778137494e-19};
}  // namespace angle_polynomials

inline SineOverAngleAndCosine SineOverAngleAndCosineOfSquare(double square) {
    return {angle_polynomials::Estrin11(angle_polynomials::kSineOverAngleTerms, square),
            angle_polynomials::Estrin11(angle_polynomials::kCosineTerms, square)};
}
