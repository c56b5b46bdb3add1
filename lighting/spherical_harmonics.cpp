// The basis by the associated Legendre recurrences, the exact sum over
// texels, the conventions and the JSON text.
#include "lighting/spherical_harmonics.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace {

constexpr double kPi = std::numbers::pi;

constexpr ShConventionRow kConventions[] = {
    {ShConvention::kRadiance, "radiance", kMaxShBands},
    {ShConvention::kIrradiance, "irradiance", kMaxShBands},
    {ShConvention::kFilament, "filament", 3},
};

double Factorial(int n) {
    double f = 1.0;
    for (int i = 2; i <= n; ++i) f *= i;
    return f;
}

// The normalisation of Y_lm, with sqrt(2) for m != 0.
double BasisScale(int l, int m) {
    const int a = std::abs(m);
    // K_lm = sqrt((2l + 1) / 4 pi · (l - |m|)! / (l + |m|)!); l = 1, m = 0 gives sqrt(3 / 4 pi) ≈
    // 0.4886, the header's Y_10 constant.
    const double k = std::sqrt((2.0 * l + 1.0) / (4.0 * kPi) * Factorial(l - a) / Factorial(l + a));
    return m == 0 ? k : std::sqrt(2.0) * k;
}

// A_l: the clamped cosine's coefficients.
double CosineLobe(int l) {
    if (l == 0) return kPi;
    if (l == 1) return 2.0 * kPi / 3.0;
    if (l % 2 == 1) return 0.0;
    // Traced: l = 2 gives sign +1 and 2 pi / 4 · 2 / (4 · 1 · 1) = pi / 4; l = 4 gives sign -1 and
    // 2 pi / 18 · 24 / 64 = -pi / 24, as the header lists.
    const double sign = (l / 2) % 2 == 0 ? -1.0 : 1.0;  // (-1)^(l/2 - 1)
    return 2.0 * kPi * sign / ((l + 2.0) * (l - 1.0)) * Factorial(l) /
           (std::pow(2.0, l) * Factorial(l / 2) * Factorial(l / 2));
}

// The constant before each of the 3 bands' polynomials
// 1, y, z, x, yx, yz, 3z^2 - 1, zx, x^2 - y^2.
constexpr double kPolynomialScale[9] = {
    0.28209479177387814, 0.4886025119029199, 0.4886025119029199,
    0.4886025119029199,  1.0925484305920792, 1.0925484305920792,
    0.31539156525252005, 1.0925484305920792, 0.5462742152960396};

}  // namespace

const ShConventionRow* ShConventionNamed(std::string_view name) {
    // Names must match exactly; an unknown one gives nullptr.
    for (const ShConventionRow& row : kConventions) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

std::string_view ShConventionName(ShConvention convention) {
    // Indexes by the enum's value, so kConventions must stay in the enum's order.
    return kConventions[static_cast<int>(convention)].name;
}

void ShBasis(int bands, const double d[3], double* out) {
    const double x = d[0], y = d[1], z = d[2];
    // (x + i y)^m, and P_l^m(z) / sin^m: P_m^m = (2m - 1)!!, P_{m+1}^m = z (2m + 1) P_m^m,
    // P_l^m = ((2l - 1) z P_{l-1}^m - (l + m - 1) P_{l-2}^m) / (l - m).
    double re = 1.0, im = 0.0;
    // P_m^m without its sin^m factor, (2m - 1)!!: 1, 1, 3, 15 for m = 0 .. 3. It stays positive,
    // so no Condon-Shortley sign enters; the sin^m and the angle come from (x + i y)^m, which for
    // a unit vector is sin^m theta e^(i m phi).
    double diagonal = 1.0;
    for (int m = 0; m < bands; ++m) {
        if (m > 0) {
            // A complex multiply by (x + i y); next_re holds the new real part because the
            // imaginary part still needs the old one.
            const double next_re = re * x - im * y;
            im = re * y + im * x;
            re = next_re;
            diagonal *= 2.0 * m - 1.0;
        }
        double before = 0.0, current = diagonal;
        for (int l = m; l < bands; ++l) {
            // The first step off the diagonal: before takes P_m^m and current becomes z (2m + 1)
            // P_m^m.
            if (l == m + 1) {
                before = current;
                current = z * (2.0 * m + 1.0) * diagonal;
            } else if (l > m + 1) {
                const double next =
                    ((2.0 * l - 1.0) * z * current - (l + m - 1.0) * before) / (l - m);
                before = current;
                current = next;
            }
            const double legendre = current * BasisScale(l, m);
            if (m == 0) {
                // Index l^2 + l + m puts band l's 2l + 1 functions in order m = -l .. l, the
                // cosine part at +m and the sine part at -m. For l = 1, m = 1: sqrt(2) · sqrt(3 /
                // 8 pi) = 0.4886, times x at index 3, as the header has it.
                out[l * l + l] = legendre;
            } else {
                out[l * l + l + m] = legendre * re;
                out[l * l + l - m] = legendre * im;
            }
        }
    }
}

std::vector<std::array<double, 3>> ProjectOntoSh(const EnvironmentLevel& level, int bands) {
    std::vector<std::array<double, 3>> sums(static_cast<size_t>(bands) * bands, {0, 0, 0});
    // Sized for kMaxShBands, so bands may not exceed 5.
    double basis[kMaxShBands * kMaxShBands];
    for (const EnvironmentTexel& texel : level.texels) {
        const double d[3] = {texel.direction[0], texel.direction[1], texel.direction[2]};
        ShBasis(bands, d, basis);
        for (int i = 0; i < bands * bands; ++i) {
            // Each texel adds its radiance times the basis at its centre times its solid angle.
            const double w = basis[i] * texel.solid_angle;
            for (int c = 0; c < 3; ++c) sums[i][c] += w * texel.rgb[c];
        }
    }
    return sums;
}

std::vector<std::array<double, 3>> ShInConvention(
    const std::vector<std::array<double, 3>>& radiance, int bands, ShConvention convention) {
    std::vector<std::array<double, 3>> out = radiance;
    // Radiance is the input itself, copied.
    if (convention == ShConvention::kRadiance) return out;
    for (int l = 0; l < bands; ++l) {
        for (int i = l * l; i < (l + 1) * (l + 1); ++i) {
            // Every function of band l is scaled by A_l; filament also takes its polynomial's
            // constant over pi, and kPolynomialScale has only 9 entries, which matches that
            // convention's 3-band limit.
            double scale = CosineLobe(l);
            if (convention == ShConvention::kFilament) scale *= kPolynomialScale[i] / kPi;
            for (int c = 0; c < 3; ++c) out[i][c] *= scale;
        }
    }
    return out;
}

std::string ShJson(const std::vector<std::array<double, 3>>& coefficients, int bands,
                   ShConvention convention) {
    std::string text = "{\n  \"bands\": " + std::to_string(bands) + ",\n  \"convention\": \"" +
                       std::string(ShConventionName(convention)) +
                       "\",\n  \"frame\": \"the KTX cube's faces +X -X +Y -Y +Z -Z (OpenGL; +Y up)"
                       "\",\n  \"coefficients\": [";
    char number[64];
    for (size_t i = 0; i < coefficients.size(); ++i) {
        text += i == 0 ? "\n    [" : ",\n    [";
        for (int c = 0; c < 3; ++c) {
            // Nine significant digits per value, with the commas and brackets laid out as the
            // header's JSON shape.
            std::snprintf(number, sizeof number, "%.9g", coefficients[i][c]);
            text += (c ? ", " : "") + std::string(number);
        }
        text += "]";
    }
    text += "\n  ]\n}\n";
    return text;
}
