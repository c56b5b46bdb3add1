// The DFG table against the BRDF's integral written out the long way in
// double precision: over the half vector's sphere in its own angles, with the
// GGX distribution, Smith's height-correlated masking from its Lambda and
// Schlick's Fresnel as the textbooks give them, not as the table's rule
// arranges them; and the table's layout and forms.
#include "lighting/dfg_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// Smith's Lambda of GGX for a direction at cosine c from the normal.
double Lambda(double c, double alpha) {
    const double tan2 = (1.0 - c * c) / (c * c);
    return 0.5 * (-1.0 + std::sqrt(1.0 + alpha * alpha * tan2));
}

// The integrals of (1 - Fc) f (n.l) and Fc f (n.l) over the hemisphere of l,
// f = D G2 / (4 (n.l)(n.v)), taken over the half vector h (dl = 4 (v.h) dh)
// in t = tan(theta_h) / alpha, where D is smooth at every roughness.
void Reference(double n_dot_v, double alpha, double& one_minus_fresnel, double& fresnel) {
    const double a2 = alpha * alpha;
    const double v[3] = {std::sqrt(1.0 - n_dot_v * n_dot_v), 0.0, n_dot_v};
    constexpr int kSteps = 3000, kTurns = 600;
    double sum_a = 0.0, sum_b = 0.0;
    for (int i = 0; i < kSteps; ++i) {
        const double s = (i + 0.5) / kSteps;
        const double t = s / (1.0 - s);
        const double dt = 1.0 / ((1.0 - s) * (1.0 - s)) / kSteps;
        const double theta = std::atan(alpha * t);
        const double d_theta = alpha / (1.0 + a2 * t * t) * dt;
        const double cos_h = std::cos(theta), sin_h = std::sin(theta);
        const double denominator = cos_h * cos_h * (a2 - 1.0) + 1.0;
        const double distribution = a2 / (kPi * denominator * denominator);
        for (int j = 0; j < kTurns; ++j) {
            const double phi = 2.0 * kPi * (j + 0.5) / kTurns;
            const double h[3] = {sin_h * std::cos(phi), sin_h * std::sin(phi), cos_h};
            const double v_dot_h = v[0] * h[0] + v[1] * h[1] + v[2] * h[2];
            const double n_dot_l = 2.0 * v_dot_h * cos_h - n_dot_v;
            if (n_dot_l <= 0.0 || v_dot_h <= 0.0) continue;
            const double g2 = 1.0 / (1.0 + Lambda(n_dot_v, alpha) + Lambda(n_dot_l, alpha));
            const double brdf_cos = distribution * g2 / (4.0 * n_dot_v);  // f (n.l)
            const double dh = sin_h * d_theta * (2.0 * kPi / kTurns);
            const double fc = std::pow(1.0 - v_dot_h, 5.0);
            sum_a += (1.0 - fc) * brdf_cos * 4.0 * v_dot_h * dh;
            sum_b += fc * brdf_cos * 4.0 * v_dot_h * dh;
        }
    }
    one_minus_fresnel = sum_a;
    fresnel = sum_b;
}

struct DfgPoint {
    double n_dot_v;
    double roughness;
};

TEST(DfgTable, IntegralsWithinTwoTenThousandthsOfTheReference) {
    // Grazing and head-on, a mirror-like lobe to the widest.
    constexpr DfgPoint kPoints[] = {{0.02, 0.05}, {0.1, 0.1},  {0.5, 0.02},  {0.5, 0.5},
                                    {0.9, 0.3},   {0.3, 0.9},  {0.05, 1.0},  {0.999, 1.0},
                                    {0.7, 0.7},   {0.2, 0.25}, {0.01, 0.01}, {0.5, 0.004}};
    for (const DfgPoint& point : kPoints) {
        const double alpha = point.roughness * point.roughness;
        double a = 0.0, b = 0.0, reference_a = 0.0, reference_b = 0.0;
        IntegrateDfg(point.n_dot_v, alpha, a, b);
        Reference(point.n_dot_v, alpha, reference_a, reference_b);
        EXPECT_NEAR(a, reference_a, 2e-4)
            << "n.v " << point.n_dot_v << " roughness " << point.roughness;
        EXPECT_NEAR(b, reference_b, 2e-4)
            << "n.v " << point.n_dot_v << " roughness " << point.roughness;
    }
}

// Column i is n.v (i + 0.5) / size, row j roughness (j + 0.5) / size; the
// multiple-scattering form's g is the single form's sum.
TEST(DfgTable, LayoutAndForms) {
    constexpr int kSize = 8;
    const std::vector<float> single = DfgTable(kSize, DfgForm::kSingleScattering, RunRowsHere);
    const std::vector<float> multiple = DfgTable(kSize, DfgForm::kMultipleScattering, RunRowsHere);
    ASSERT_EQ(single.size(), 2u * kSize * kSize);
    for (const auto& [i, j] : {std::pair{0, 0}, {7, 0}, {0, 7}, {3, 5}}) {
        double a = 0.0, b = 0.0;
        const double roughness = (j + 0.5) / kSize;
        IntegrateDfg((i + 0.5) / kSize, roughness * roughness, a, b);
        const size_t at = (static_cast<size_t>(j) * kSize + i) * 2;
        EXPECT_FLOAT_EQ(single[at], static_cast<float>(a)) << i << ", " << j;
        EXPECT_FLOAT_EQ(single[at + 1], static_cast<float>(b)) << i << ", " << j;
        EXPECT_FLOAT_EQ(multiple[at], static_cast<float>(b)) << i << ", " << j;
        EXPECT_FLOAT_EQ(multiple[at + 1], static_cast<float>(a + b)) << i << ", " << j;
    }
    // A smooth surface reflects all it is lit by; a rough one at grazing loses a part.
    EXPECT_NEAR(single[0 * 2 + 14] + single[0 * 2 + 15], 1.0, 0.01);
    EXPECT_LT(single[(7 * kSize) * 2] + single[(7 * kSize) * 2 + 1], 0.9);
}

}  // namespace
