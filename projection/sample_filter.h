// The reconstruction filters as separable weights: for a position p in texel
// units (texel i centred on p = i), the first texel a filter reads and the
// weight of each of its taps along one axis. Bicubic is the Catmull-Rom cubic
// (Keys, a = -0.5), which passes through the texels and reproduces a linear
// ramp; lanczos3 is the windowed sinc over three texels each side, its weights
// divided by their sum. The weights of every filter add up to 1, so a flat area
// stays flat. Each filter is a kernel type too, for passes that pick one at
// compile time.
#pragma once

#include <cmath>

#include "projection/sampling_options.h"

// The most taps along one axis (lanczos3).
constexpr int kMaxFilterTaps = 6;

// The texel whose cell [i, i + 1) holds p, for p > -2^31.
inline int FloorIndex(double p) {
    const int i = static_cast<int>(p);
    return p < i ? i - 1 : i;
}

// Each kernel: kTaps, and First(p, weights), which fills kTaps weights and
// returns the texel of the first tap.
struct NearestKernel {
    static constexpr int kTaps = 1;
    static int First(double p, float* weights) {
        weights[0] = 1;
        return FloorIndex(p + 0.5);
    }
};

struct BilinearKernel {
    static constexpr int kTaps = 2;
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
    static int First(double p, float* weights) {
        constexpr double kPi = 3.14159265358979323846;
        const int i = FloorIndex(p);
        const double t = p - i;
        double w[kTaps];
        double sum = 0;
        for (int k = 0; k < kTaps; ++k) {
            const double x = kPi * (t - (k - 2));
            w[k] = std::fabs(x) < 1e-9 ? 1 : 3 * std::sin(x) * std::sin(x / 3) / (x * x);
            sum += w[k];
        }
        for (int k = 0; k < kTaps; ++k) {
            weights[k] = static_cast<float>(w[k] / sum);
        }
        return i - 2;
    }
};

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
        case SampleFilter::kNearest:
            break;
    }
    return visit.template operator()<NearestKernel>();
}

// Taps along one axis, and the texels (beyond the first) a filter may read on
// either side of the texel a position falls in.
int FilterTaps(SampleFilter filter);
int FilterReach(SampleFilter filter);

// The taps of filter at position p: texel first + k has weight weights[k].
struct FilterWeights {
    int first;
    float weights[kMaxFilterTaps];
};
FilterWeights WeightsAt(SampleFilter filter, double p);
