// The filters' weights at chosen positions, worked out by hand, the property
// the cubic filters are chosen for (a linear ramp comes back exactly), and a
// widened filter's profile agreeing with the filter's own weights.
#include "sampling/sample_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

namespace {

TEST(SampleFilter, WeightsAtChosenPositions) {
    struct Case {
        SampleFilter filter;
        double position;
        int first;
        std::vector<float> weights;
    };
    const Case cases[] = {
        {SampleFilter::kNearest, 2.49, 2, {1}},
        {SampleFilter::kNearest, 2.5, 3, {1}},
        {SampleFilter::kBilinear, 0.25, 0, {0.75f, 0.25f}},
        {SampleFilter::kBilinear, -0.5, -1, {0.5f, 0.5f}},  // half a texel before the first
        {SampleFilter::kBilinear, 3, 3, {1, 0}},
        {SampleFilter::kBicubic, 0.5, -1, {-0.0625f, 0.5625f, 0.5625f, -0.0625f}},
        {SampleFilter::kBicubic, 1.25, 0, {-0.0703125f, 0.8671875f, 0.2265625f, -0.0234375f}},
        {SampleFilter::kBicubic, 4, 3, {0, 1, 0, 0}},
        {SampleFilter::kLanczos3, 2, 0, {0, 0, 1, 0, 0, 0}},
        // 3 sin(pi x) sin(pi x / 3) / (pi x)^2 at 2.5, 1.5 and 0.5 texels is
        // 6 / (25 pi^2), -4 / (3 pi^2) and 6 / pi^2, divided by their sum.
        {SampleFilter::kLanczos3,
         -0.5,
         -3,
         {0.0244565f, -0.1358696f, 0.6114130f, 0.6114130f, -0.1358696f, 0.0244565f}},
        // The quadratic through the nearest texel and its two neighbours: at
        // 0.25 texels 0 and -1 and 1, at 0.75 texel 1 and its neighbours.
        {SampleFilter::kLagrange9, 0.25, -1, {-0.09375f, 0.9375f, 0.15625f}},
        {SampleFilter::kLagrange9, 0.75, 0, {0.15625f, 0.9375f, -0.09375f}},
        {SampleFilter::kLagrange9, 2, 1, {0, 1, 0}},
        {SampleFilter::kSpline16, 0.5, -1, {-0.075f, 0.575f, 0.575f, -0.075f}},
        {SampleFilter::kSpline16, 3, 2, {0, 1, 0, 0}},
        // (16 / 3) / 6 at the texel, (1 / 3) / 6 one away: not interpolating.
        {SampleFilter::kMitchell, 0, -1, {1.0f / 18, 8.0f / 9, 1.0f / 18, 0}},
        // exp(-2.5 x^2) at 1, 0 and 1 texels, divided by their sum (none from 2 on).
        {SampleFilter::kGaussian, 0, -1, {0.0705095f, 0.8589811f, 0.0705095f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(SampleFilterName(c.filter)) + " at " + std::to_string(c.position));
        const FilterWeights w = WeightsAt(c.filter, c.position);
        EXPECT_EQ(w.first, c.first);
        ASSERT_EQ(static_cast<int>(c.weights.size()), FilterTaps(c.filter));
        for (size_t k = 0; k < c.weights.size(); ++k) {
            EXPECT_NEAR(w.weights[k], c.weights[k], 2e-6) << "tap " << k;
        }
    }
}

TEST(SampleFilter, BilinearAndTheCubicsReproduceARamp) {
    for (const SampleFilter filter :
         {SampleFilter::kBilinear, SampleFilter::kBicubic, SampleFilter::kLagrange9,
          SampleFilter::kSpline16, SampleFilter::kMitchell}) {
        for (double p = -0.5; p < 3; p += 0.0625) {
            const FilterWeights w = WeightsAt(filter, p);
            double sum = 0;
            double ramp = 0;
            for (int k = 0; k < FilterTaps(filter); ++k) {
                sum += w.weights[k];
                ramp += w.weights[k] * (w.first + k);
            }
            EXPECT_NEAR(sum, 1, 1e-6) << SampleFilterName(filter) << " at " << p;
            EXPECT_NEAR(ramp, p, 1e-5) << SampleFilterName(filter) << " at " << p;
        }
    }
}

// A filter widened by a hair (the footprint rule's path, from the profile)
// weighs as the filter itself does, so a pixel just past the allowance is read
// as its neighbour just inside it (off the half texels, where the quadratic's
// nearest texel changes and its profile jumps).
TEST(SampleFilter, AFilterWidenedByAHairIsItself) {
    for (const SampleFilter filter :
         {SampleFilter::kBilinear, SampleFilter::kBicubic, SampleFilter::kLanczos3,
          SampleFilter::kLagrange9, SampleFilter::kSpline16, SampleFilter::kGaussian,
          SampleFilter::kMitchell}) {
        VisitFilterKernel(filter, [&]<class Kernel>() {
            if constexpr (!std::is_same_v<Kernel, NearestKernel>) {  // nearest: never widened
                for (double p = -0.46875; p < 2; p += 0.0625) {
                    SCOPED_TRACE(std::string(SampleFilterName(filter)) + " at " +
                                 std::to_string(p));
                    float own[kMaxWideTaps] = {};
                    float wide[kMaxWideTaps] = {};
                    int own_taps = 0;
                    int wide_taps = 0;
                    const int own_first = WideFirst<Kernel>(p, 1, own, &own_taps);
                    const int wide_first = WideFirst<Kernel>(p, 1 + 1e-9, wide, &wide_taps);
                    // Each tap's weight, by texel, over the texels either reads.
                    for (int texel = std::min(own_first, wide_first);
                         texel < std::max(own_first + own_taps, wide_first + wide_taps); ++texel) {
                        const auto weight = [&](const float* w, int first, int taps) {
                            return texel >= first && texel < first + taps ? w[texel - first] : 0.0f;
                        };
                        EXPECT_NEAR(weight(own, own_first, own_taps),
                                    weight(wide, wide_first, wide_taps), 1e-5)
                            << "texel " << texel;
                    }
                }
            }
        });
    }
}

}  // namespace
