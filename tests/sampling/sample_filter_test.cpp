// The filters' weights at chosen positions, worked out by hand, and the property
// the cubic filters are chosen for: a linear ramp comes back exactly.
#include "sampling/sample_filter.h"

#include <gtest/gtest.h>

#include <string>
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

TEST(SampleFilter, BilinearAndBicubicReproduceARamp) {
    for (const SampleFilter filter : {SampleFilter::kBilinear, SampleFilter::kBicubic}) {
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

}  // namespace
