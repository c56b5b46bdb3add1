// The reconstruction filters as separable weights: for a position p in texel
// units (texel i centred on p = i), the first texel a filter reads and the
// weight of each of its taps along one axis. Bicubic is the Catmull-Rom cubic
// (Keys, a = -0.5), which passes through the texels and reproduces a linear
// ramp; lanczos3 is the windowed sinc over three texels each side, its weights
// divided by their sum; lagrange9 the quadratic through the nearest texel and
// its two neighbours (3 x 3 taps); spline16 the cubic spline of 4 taps;
// gaussian a bell exp(-2.5 x^2) over 4 taps (a soft filter, as v360's);
// mitchell Mitchell and Netravali's cubic with B = C = 1/3. The weights of every filter add up to
// 1, so a flat area stays flat. Each filter is a kernel type too, for passes that pick one at
// compile time. A filter may also be widened by a scale (for a pixel that
// spans several texels, as a resizer shrinks an image): its profile stretched
// over scale times as many texels, weights K((i - p) / scale) divided by their
// sum.
#pragma once

#include <cmath>

#include "projection/angle_polynomials.h"
#include "sampling/sampling_options.h"

// The most taps along one axis (lanczos3).
constexpr int kMaxFilterTaps = 6;

// The texel whose cell [i, i + 1) holds p, for p > -2^31.
inline int FloorIndex(double p) {
    const int i = static_cast<int>(p);
    return p < i ? i - 1 : i;
}

// Each kernel: kTaps, and First(p, weights), which fills kTaps weights and
// returns the texel of the first tap; the filters also give their profile K(x),
// zero from |x| >= kSupport on.
struct NearestKernel {
    static constexpr int kTaps = 1;
    static int First(double p, float* weights) {
        weights[0] = 1;
        return FloorIndex(p + 0.5);
    }
};

struct BilinearKernel {
    static constexpr int kTaps = 2;
    static constexpr int kSupport = 1;
    static double Profile(double x) {
        const double a = std::fabs(x);
        return a < 1 ? 1 - a : 0;
    }
    static int First(double p, float* weights) {
        const int i = FloorIndex(p);
        const float t = static_cast<float>(p - i);
        weights[0] = 1 - t;
        weights[1] = t;
        return i;
    }
};

struct BicubicKernel {
    static constexpr int kTaps = 4;
    static constexpr int kSupport = 2;
    static double Profile(double x) {
        const double a = std::fabs(x);
        if (a < 1) {
            return (1.5 * a - 2.5) * a * a + 1;
        }
        return a < 2 ? ((-0.5 * a + 2.5) * a - 4) * a + 2 : 0;
    }
    static int First(double p, float* weights) {
        const int i = FloorIndex(p);
        const float t = static_cast<float>(p - i);
        const float t2 = t * t;
        const float t3 = t2 * t;
        weights[0] = -0.5f * t3 + t2 - 0.5f * t;
        weights[1] = 1.5f * t3 - 2.5f * t2 + 1;
        weights[2] = -1.5f * t3 + 2 * t2 + 0.5f * t;
        weights[3] = 0.5f * t3 - 0.5f * t2;
        return i - 1;
    }
};

struct Lanczos3Kernel {
    static constexpr int kTaps = 6;
    static constexpr int kSupport = 3;
    static double Profile(double x) {
        constexpr double kPi = 3.14159265358979323846;
        const double a = std::fabs(x);
        if (a < 1e-9) {
            return 1;
        }
        return a < 3 ? 3 * std::sin(kPi * a) * std::sin(kPi * a / 3) / (kPi * kPi * a * a) : 0;
    }
    // Tap k sits at distance x = pi (t - m), m = k - 2; sin x and sin(x / 3)
    // come from sin and cos of pi t and pi t / 3 by the angle-difference rules,
    // those from the polynomials of projection/angle_polynomials.h (within
    // 1e-14: the same weights as the library's sine to a float's rounding, and
    // the very values the vector weights compute).
    static int First(double p, float* weights) {
        constexpr double kPi = 3.14159265358979323846;
        constexpr double kHalfRoot3 = 0.86602540378443864676;
        constexpr double kCosThird[kTaps] = {-0.5, 0.5, 1, 0.5, -0.5, -1};  // cos(pi m / 3)
        constexpr double kSinThird[kTaps] = {-kHalfRoot3, -kHalfRoot3, 0,
                                             kHalfRoot3,  kHalfRoot3,  0};
        const int i = FloorIndex(p);
        const double t = p - i;
        const double angle = kPi * t;
        const double third = kPi * t / 3;
        const double sin_t = angle * SineOverAngleAndCosineOfSquare(angle * angle).sine_over_angle;
        const SineOverAngleAndCosine of_third = SineOverAngleAndCosineOfSquare(third * third);
        const double sin_third = third * of_third.sine_over_angle;
        const double cos_third = of_third.cosine;
        double w[kTaps];
        double sum = 0;
        for (int k = 0; k < kTaps; ++k) {
            const int m = k - 2;
            const double x = kPi * (t - m);
            const double sin_x = (m % 2 == 0 ? 1 : -1) * sin_t;
            const double sin_x3 = sin_third * kCosThird[k] - cos_third * kSinThird[k];
            w[k] = std::fabs(x) < 1e-9 ? 1 : 3 * sin_x * sin_x3 / (x * x);
            sum += w[k];
        }
        for (int k = 0; k < kTaps; ++k) {
            weights[k] = static_cast<float>(w[k] / sum);
        }
        return i - 2;
    }
};

// A filter of kTaps taps from i - (kTaps / 2 - 1), i the texel p falls in,
// weighing each by Kernel::Profile, the weights divided by their sum.
template <class Kernel>
inline int ProfileFirst(double p, float* weights) {
    const int first = FloorIndex(p) - (Kernel::kTaps / 2 - 1);
    double w[Kernel::kTaps];
    double sum = 0;
    for (int k = 0; k < Kernel::kTaps; ++k) {
        w[k] = Kernel::Profile(first + k - p);
        sum += w[k];
    }
    for (int k = 0; k < Kernel::kTaps; ++k) {
        weights[k] = static_cast<float>(w[k] / sum);
    }
    return first;
}

// The quadratic Lagrange interpolation through the texel nearest p and one
// each side (v360 takes the texel p falls in and the two after it, a third of
// a texel off centre on average; this one is centred and so symmetric). It
// reads up to 2 texels beyond the one p falls in on one side.
struct Lagrange9Kernel {
    static constexpr int kTaps = 3;
    static constexpr int kSupport = 2;  // the profile is 0 from 1.5 on
    static constexpr int kReach = 2;
    static double Profile(double x) {
        const double a = std::fabs(x);
        if (a < 0.5) {
            return 1 - a * a;
        }
        return a < 1.5 ? (a - 1) * (a - 2) / 2 : 0;
    }
    static int First(double p, float* weights) {
        const int nearest = FloorIndex(p + 0.5);
        const float s = static_cast<float>(p - nearest);
        weights[0] = s * (s - 1) / 2;
        weights[1] = 1 - s * s;
        weights[2] = s * (s + 1) / 2;
        return nearest - 1;
    }
};

// The cubic spline through 4 texels (Panorama Tools' spline16).
struct Spline16Kernel {
    static constexpr int kTaps = 4;
    static constexpr int kSupport = 2;
    static double Profile(double x) {
        const double a = std::fabs(x);
        if (a < 1) {
            return ((a - 9.0 / 5) * a - 1.0 / 5) * a + 1;
        }
        const double b = a - 1;
        return a < 2 ? ((-1.0 / 3 * b + 4.0 / 5) * b - 7.0 / 15) * b : 0;
    }
    static int First(double p, float* weights) { return ProfileFirst<Spline16Kernel>(p, weights); }
};

// A Gaussian bell, exp(-2.5 x^2), over 4 taps: it blurs a little and rings never.
struct GaussianKernel {
    static constexpr int kTaps = 4;
    static constexpr int kSupport = 2;
    static double Profile(double x) { return std::fabs(x) < 2 ? std::exp(-2.5 * x * x) : 0; }
    static int First(double p, float* weights) { return ProfileFirst<GaussianKernel>(p, weights); }
};

// Mitchell and Netravali's cubic, B = C = 1/3. (v360's mitchell multiplies
// this cubic by a second polynomial of its own; this is the published one.)
struct MitchellKernel {
    static constexpr int kTaps = 4;
    static constexpr int kSupport = 2;
    static double Profile(double x) {
        const double a = std::fabs(x);
        if (a < 1) {
            return (7 * a * a * a - 12 * a * a + 16.0 / 3) / 6;
        }
        return a < 2 ? (((-7.0 / 3 * a + 12) * a - 20) * a + 32.0 / 3) / 6 : 0;
    }
    static int First(double p, float* weights) { return ProfileFirst<MitchellKernel>(p, weights); }
};

// The widest a filter is stretched, and so the most taps along one axis of a
// widened filter: 2 kSupport kMaxFilterScale + 1 for lanczos3, one spare.
constexpr int kMaxFilterScale = 8;
constexpr int kMaxWideTaps = 2 * 3 * kMaxFilterScale + 2;

// Kernel stretched by scale (1 <= scale <= kMaxFilterScale) at position p:
// fills *taps weights (at most kMaxWideTaps) and returns the first tap's texel,
// every tap within kSupport scale of p. A scale of 1 gives the kernel's own
// weights and taps.
template <class Kernel>
inline int WideFirst(double p, double scale, float* weights, int* taps) {
    if (scale <= 1) {
        *taps = Kernel::kTaps;
        return Kernel::First(p, weights);
    }
    const double radius = Kernel::kSupport * scale;
    // The texels strictly inside the support: those on its ends weigh nothing.
    const int first = FloorIndex(p - radius) + 1;
    const int count = FloorIndex(p + radius) - first + 1;
    double w[kMaxWideTaps];
    double sum = 0;
    for (int k = 0; k < count; ++k) {
        w[k] = Kernel::Profile((first + k - p) / scale);
        sum += w[k];
    }
    for (int k = 0; k < count; ++k) {
        weights[k] = static_cast<float>(w[k] / sum);
    }
    *taps = count;
    return first;
}

// Calls visit.template operator()<Kernel>() with the kernel of filter.
template <class Visit>
decltype(auto) VisitFilterKernel(SampleFilter filter, Visit&& visit) {
    switch (filter) {
        case SampleFilter::kBilinear:
            return visit.template operator()<BilinearKernel>();
        case SampleFilter::kBicubic:
            return visit.template operator()<BicubicKernel>();
        case SampleFilter::kLanczos3:
            return visit.template operator()<Lanczos3Kernel>();
        case SampleFilter::kLagrange9:
            return visit.template operator()<Lagrange9Kernel>();
        case SampleFilter::kSpline16:
            return visit.template operator()<Spline16Kernel>();
        case SampleFilter::kGaussian:
            return visit.template operator()<GaussianKernel>();
        case SampleFilter::kMitchell:
            return visit.template operator()<MitchellKernel>();
        case SampleFilter::kNearest:
            break;
    }
    return visit.template operator()<NearestKernel>();
}

// Taps along one axis, and the texels (beyond the first) a filter may read on
// either side of the texel a position falls in (half its taps, unless its
// kernel says; its support stretched, from a widened one).
int FilterTaps(SampleFilter filter);
int FilterReach(SampleFilter filter);
template <class Kernel>
constexpr int KernelReach() {
    if constexpr (requires { Kernel::kReach; }) {
        return Kernel::kReach;
    } else {
        return Kernel::kTaps / 2;
    }
}
template <class Kernel>
constexpr int KernelSupport() {
    if constexpr (requires { Kernel::kSupport; }) {
        return Kernel::kSupport;
    } else {
        return Kernel::kTaps / 2;
    }
}

// The taps of filter at position p: texel first + k has weight weights[k].
struct FilterWeights {
    int first;
    float weights[kMaxFilterTaps];
};
FilterWeights WeightsAt(SampleFilter filter, double p);
