// The DFG table's integrals: a midpoint rule over the GGX distribution's own
// coordinates (u of its inverse CDF in cos^2 of the half vector's angle, and
// its azimuth over half the circle, the integrand being even in it), so every
// roughness spends its points where its lobe is. The weight grows as
// 1 / sqrt(1 - u) towards the half vectors near the horizon, which the rule
// would take in far too few points; u = 1 - w^2 makes it smooth in w. The
// integrand falls to 0 at n.l = 0, with no step for the rule to miss. Within
// 1e-4 of the integral at 128 x 32 points (tests/lighting/dfg_table_test.cpp).
#include "lighting/dfg_table.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Points of the rule: across the distribution and around half the azimuth.
constexpr int kPolarPoints = 128;
constexpr int kAzimuthPoints = 32;

void SingleScattering(double one_minus_fresnel, double fresnel, float out[2]) {
    out[0] = static_cast<float>(one_minus_fresnel);
    out[1] = static_cast<float>(fresnel);
}
void MultipleScattering(double one_minus_fresnel, double fresnel, float out[2]) {
    out[0] = static_cast<float>(fresnel);
    out[1] = static_cast<float>(one_minus_fresnel + fresnel);
}

constexpr DfgFormRow kForms[] = {
    {DfgForm::kSingleScattering, "single",
     "single scattering: r scale, g bias, specular = F0 r + g; x n.v, y perceptual roughness",
     SingleScattering},
    {DfgForm::kMultipleScattering, "multiple",
     "multiple scattering: specular = mix(r, g, F0), energy compensation 1 + F0 (1 / g - 1); "
     "x n.v, y perceptual roughness",
     MultipleScattering},
};

// The half vector's polar angle at each point of the rule for alpha, and the
// point's share of the distribution (du = 2 w dw).
struct PolarPoints {
    double cosine[kPolarPoints];
    double sine[kPolarPoints];
    double share[kPolarPoints];
};
void PolarPointsOf(double alpha, PolarPoints& points) {
    const double a2 = alpha * alpha;
    for (int i = 0; i < kPolarPoints; ++i) {
        const double w = (i + 0.5) / kPolarPoints;
        const double u = 1.0 - w * w;
        const double cos2 = (1.0 - u) / (1.0 + (a2 - 1.0) * u);
        points.cosine[i] = std::sqrt(cos2);
        points.sine[i] = std::sqrt(std::max(0.0, 1.0 - cos2));
        points.share[i] = 2.0 * w;
    }
}

struct AzimuthPoints {
    double cosine[kAzimuthPoints];
    AzimuthPoints() {
        for (int j = 0; j < kAzimuthPoints; ++j) {
            cosine[j] = std::cos(std::numbers::pi * (j + 0.5) / kAzimuthPoints);
        }
    }
};
const AzimuthPoints& Azimuths() {
    static const AzimuthPoints points;
    return points;
}

void Integrate(double n_dot_v, double alpha, const PolarPoints& polar, double& one_minus_fresnel,
               double& fresnel) {
    const double a2 = alpha * alpha;
    const double v_x = std::sqrt(std::max(0.0, 1.0 - n_dot_v * n_dot_v));
    const double lambda_v = std::sqrt(n_dot_v * n_dot_v * (1.0 - a2) + a2);
    const AzimuthPoints& azimuth = Azimuths();
    double sum_a = 0.0, sum_b = 0.0;
    for (int i = 0; i < kPolarPoints; ++i) {
        const double n_dot_h = polar.cosine[i];
        double row_a = 0.0, row_b = 0.0;
        for (int j = 0; j < kAzimuthPoints; ++j) {
            const double v_dot_h = v_x * polar.sine[i] * azimuth.cosine[j] + n_dot_v * n_dot_h;
            const double n_dot_l = 2.0 * v_dot_h * n_dot_h - n_dot_v;
            if (n_dot_l <= 0.0 || v_dot_h <= 0.0) continue;
            // Height-correlated Smith: G2 / (4 (n.l)(n.v)) = 0.5 / (n.l lambda_v + n.v lambda_l).
            const double lambda_l = std::sqrt(n_dot_l * n_dot_l * (1.0 - a2) + a2);
            const double visibility = 0.5 / (n_dot_l * lambda_v + n_dot_v * lambda_l);
            const double weight = 4.0 * visibility * n_dot_l * v_dot_h / n_dot_h;
            const double c = 1.0 - v_dot_h;
            const double fc = c * c * c * c * c;
            row_a += (1.0 - fc) * weight;
            row_b += fc * weight;
        }
        sum_a += row_a * polar.share[i];
        sum_b += row_b * polar.share[i];
    }
    const double points = static_cast<double>(kPolarPoints) * kAzimuthPoints;
    one_minus_fresnel = sum_a / points;
    fresnel = sum_b / points;
}

}  // namespace

std::span<const DfgFormRow> DfgFormRows() { return kForms; }

const DfgFormRow& DfgFormRowOf(DfgForm form) { return kForms[static_cast<int>(form)]; }

const DfgFormRow* DfgFormNamed(std::string_view name) {
    for (const DfgFormRow& row : kForms) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

void IntegrateDfg(double n_dot_v, double alpha, double& one_minus_fresnel, double& fresnel) {
    PolarPoints polar;
    PolarPointsOf(alpha, polar);
    Integrate(n_dot_v, alpha, polar, one_minus_fresnel, fresnel);
}

std::vector<float> DfgTable(int size, DfgForm form, const RowRunner& run) {
    std::vector<float> table(static_cast<size_t>(size) * size * 2);
    const DfgFormRow& row = DfgFormRowOf(form);
    run(size, [&](int first, int end) {
        PolarPoints polar;
        for (int j = first; j < end; ++j) {
            const double roughness = (j + 0.5) / size;
            const double alpha = roughness * roughness;
            PolarPointsOf(alpha, polar);
            for (int i = 0; i < size; ++i) {
                double a = 0.0, b = 0.0;
                Integrate((i + 0.5) / size, alpha, polar, a, b);
                row.pair(a, b, &table[(static_cast<size_t>(j) * size + i) * 2]);
            }
        }
    });
    return table;
}
