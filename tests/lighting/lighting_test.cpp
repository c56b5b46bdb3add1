// The lighting maths against references written out the long way in double
// precision: the adaptive convolutions against the brute-force sum over every
// texel (a small bright sun, a constant sky), the harmonics' basis and
// conventions, the seams at face edges, the energy an area resample keeps.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "lighting/environment_pyramid.h"
#include "lighting/lobe_convolution.h"
#include "lighting/spherical_harmonics.h"
#include "projection/face_model.h"
#include "sampling/seam_lookup.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Six faces of size s, RGB, each texel radiance(direction).
template <class Radiance>
std::vector<float> FacesOf(int s, Radiance radiance) {
    std::vector<float> rgb(static_cast<size_t>(6) * s * s * 3);
    for (int face = 0; face < 6; ++face) {
        for (int v = 0; v < s; ++v) {
            for (int u = 0; u < s; ++u) {
                double d[3];
                CubeDirection(face, u + 0.5, v + 0.5, s, d);
                const size_t at = ((static_cast<size_t>(face) * s + v) * s + u) * 3;
                for (int c = 0; c < 3; ++c) rgb[at + c] = static_cast<float>(radiance(d, c));
            }
        }
    }
    return rgb;
}

// A dim sky brighter upwards and a sun of one texel holding most of the energy.
std::vector<float> SunSky(int s) {
    std::vector<float> rgb = FacesOf(
        s, [](const double* d, int c) { return 0.1 + 0.3 * std::max(d[1], 0.0) + 0.05 * c; });
    const size_t sun = ((static_cast<size_t>(4) * s + s / 3) * s + s / 2 + 1) * 3;  // on +Z
    for (int c = 0; c < 3; ++c) rgb[sun + c] = 40000.0f / (s * s) * (1 + c);
    return rgb;
}

// The lobe's weight the long way: D_GGX of the half vector times n.l, or the cosine.
double Weight(const Lobe& lobe, const double* n, const double* l) {
    const double nl = n[0] * l[0] + n[1] * l[1] + n[2] * l[2];
    if (nl <= 0) return 0;
    if (lobe.kind == Lobe::kCosine) return nl;
    double h[3] = {n[0] + l[0], n[1] + l[1], n[2] + l[2]};
    const double length = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    const double nh = (n[0] * h[0] + n[1] * h[1] + n[2] * h[2]) / length;
    const double a2 = lobe.alpha * lobe.alpha;
    const double q = nh * nh * (a2 - 1) + 1;
    return a2 / (kPi * q * q) * nl;
}

// Every texel of faces of size n: its direction and solid angle.
struct Texels {
    std::vector<std::array<double, 3>> directions;
    std::vector<double> solid_angles;
};
Texels TexelsOf(int n) {
    Texels texels;
    for (int face = 0; face < 6; ++face) {
        for (int v = 0; v < n; ++v) {
            for (int u = 0; u < n; ++u) {
                std::array<double, 3> l;
                CubeDirection(face, u + 0.5, v + 0.5, n, l.data());
                texels.directions.push_back(l);
                texels.solid_angles.push_back(TexelSolidAngle(u, v, n));
            }
        }
    }
    return texels;
}

// The brute-force convolution over every texel at direction d.
void BruteForce(const std::vector<float>& rgb, const Texels& texels, const Lobe& lobe,
                const double* d, double* out) {
    double sum[3] = {0, 0, 0}, weights = 0;
    for (size_t i = 0; i < texels.solid_angles.size(); ++i) {
        const double w = Weight(lobe, d, texels.directions[i].data()) * texels.solid_angles[i];
        weights += w;
        for (int c = 0; c < 3; ++c) sum[c] += w * rgb[3 * i + c];
    }
    for (int c = 0; c < 3; ++c) out[c] = sum[c] / weights;
}

Lobe Ggx(double roughness) {
    Lobe lobe;
    lobe.alpha = roughness * roughness;
    return lobe;
}
Lobe Cosine() {
    Lobe lobe;
    lobe.kind = Lobe::kCosine;
    return lobe;
}

TEST(LobeConvolution, EveryLobeWithinOnePercentOfTheBruteForceSumAndAConstantStaysConstant) {
    // Blocks of texels share their walk through the pyramid: a level of 32
    // has several to a face. Every eleventh texel is checked against the long sum.
    constexpr int kSource = 64, kOut = 32, kEvery = 11;
    struct Case {
        const char* name;
        std::vector<float> rgb;
        double largest_error;  // relative RMS, solid-angle weighted
    };
    const Case cases[] = {
        {"sun and sky", SunSky(kSource), 0.01},
        {"constant sky", FacesOf(kSource, [](const double*, int) { return 0.75; }), 1e-5},
    };
    const Lobe lobes[] = {Ggx(0.125), Ggx(0.25), Ggx(0.5), Ggx(0.75), Ggx(1.0), Cosine()};
    const Texels texels = TexelsOf(kSource);
    for (const Case& c : cases) {
        const EnvironmentPyramid pyramid(kSource, c.rgb.data());
        for (const Lobe& lobe : lobes) {
            const TCubeMipLevel level =
                ConvolveLevel(pyramid, lobe, kOut, kDefaultConvolutionTolerance, RunRowsHere);
            double error = 0, norm = 0;
            for (int face = 0; face < 6; ++face) {
                for (int v = 0; v < kOut; ++v) {
                    for (int u = (face + v) % kEvery; u < kOut; u += kEvery) {
                        double d[3], reference[3];
                        CubeDirection(face, u + 0.5, v + 0.5, kOut, d);
                        BruteForce(c.rgb, texels, lobe, d, reference);
                        const double w = TexelSolidAngle(u, v, kOut);
                        for (int k = 0; k < 3; ++k) {
                            const double ours = level.Texel(face, u, v)[k];
                            error += w * (ours - reference[k]) * (ours - reference[k]);
                            norm += w * reference[k] * reference[k];
                        }
                    }
                }
            }
            EXPECT_LT(std::sqrt(error / norm), c.largest_error)
                << c.name << ", " << (lobe.kind == Lobe::kCosine ? "cosine" : "GGX") << " alpha "
                << lobe.alpha;
        }
    }
}

// Neighbouring texels across a face's edge differ no more than neighbours
// inside the face: the convolution is one function over the sphere.
TEST(LobeConvolution, NoSeamAcrossFaceEdges) {
    constexpr int kSource = 32, kOut = 16;
    const std::vector<float> rgb = SunSky(kSource);
    const EnvironmentPyramid pyramid(kSource, rgb.data());
    for (const Lobe& lobe : {Ggx(0.5), Ggx(1.0), Cosine()}) {
        const TCubeMipLevel level =
            ConvolveLevel(pyramid, lobe, kOut, kDefaultConvolutionTolerance, RunRowsHere);
        const auto value = [&](int face, int u, int v) { return level.Texel(face, u, v)[0]; };
        double across = 0, inside = 0;
        for (int face = 0; face < 6; ++face) {
            for (int i = 0; i < kOut; ++i) {
                // Each edge texel, the texel beyond the edge, and the one inwards.
                const int edge[4][6] = {{0, i, -1, i, 1, i},
                                        {kOut - 1, i, kOut, i, kOut - 2, i},
                                        {i, 0, i, -1, i, 1},
                                        {i, kOut - 1, i, kOut, i, kOut - 2}};
                for (const auto& e : edge) {
                    const CubeTexel beyond = SeamTexel(kCubeFaces[face], e[2], e[3], kOut);
                    int other = 0;
                    while (kCubeFaces[other] != beyond.face) ++other;
                    const double here = value(face, e[0], e[1]);
                    across = std::max(across, std::fabs(here - value(other, beyond.u, beyond.v)));
                    inside = std::max(inside, std::fabs(here - value(face, e[4], e[5])));
                }
            }
        }
        EXPECT_LT(across, 1.5 * inside) << "alpha " << lobe.alpha;
    }
}

TEST(SphericalHarmonics, EachBasisFunctionProjectsOntoItselfAlone) {
    constexpr int kBands = kMaxShBands, kSource = 48;
    for (int i = 0; i < kBands * kBands; ++i) {
        const std::vector<float> rgb = FacesOf(kSource, [i](const double* d, int) {
            double basis[kMaxShBands * kMaxShBands];
            ShBasis(kBands, d, basis);
            return basis[i];
        });
        const EnvironmentPyramid pyramid(kSource, rgb.data());
        const auto coefficients = ProjectOntoSh(pyramid.Levels()[0], kBands);
        for (int j = 0; j < kBands * kBands; ++j) {
            EXPECT_NEAR(coefficients[j][0], i == j ? 1.0 : 0.0, 2e-3) << "Y" << i << " onto Y" << j;
        }
    }
}

// L = 1 + z has E / pi = 1 + 2 z / 3: the conventions and the irradiance cube agree on it.
TEST(SphericalHarmonics, ConventionsAndTheIrradianceCubeAgree) {
    constexpr int kSource = 32;
    const std::vector<float> rgb =
        FacesOf(kSource, [](const double* d, int) { return 1.0 + d[2]; });
    const EnvironmentPyramid pyramid(kSource, rgb.data());
    const auto radiance = ProjectOntoSh(pyramid.Levels()[0], 3);
    const double l00 = 2.0 * std::sqrt(kPi), l10 = std::sqrt(4.0 * kPi / 3.0);
    struct Case {
        ShConvention convention;
        double c0, c2;  // the coefficients of Y00 and Y10 (index 2)
    };
    const Case cases[] = {{ShConvention::kRadiance, l00, l10},
                          {ShConvention::kIrradiance, kPi * l00, 2.0 * kPi / 3.0 * l10},
                          {ShConvention::kFilament, 1.0, 2.0 / 3.0}};
    for (const Case& c : cases) {
        const auto coefficients = ShInConvention(radiance, 3, c.convention);
        EXPECT_NEAR(coefficients[0][1], c.c0, 1e-3 * c.c0) << ShConventionName(c.convention);
        EXPECT_NEAR(coefficients[2][1], c.c2, 1e-3 * c.c0) << ShConventionName(c.convention);
        for (int i : {1, 3, 4, 5, 6, 7, 8}) {
            EXPECT_NEAR(coefficients[i][1], 0.0, 1e-3 * c.c0)
                << ShConventionName(c.convention) << i;
        }
    }
    const TCubeMipLevel irradiance =
        ConvolveLevel(pyramid, Cosine(), 4, kDefaultConvolutionTolerance, RunRowsHere);
    for (int face = 0; face < 6; ++face) {
        for (int v = 0; v < 4; ++v) {
            for (int u = 0; u < 4; ++u) {
                double d[3];
                CubeDirection(face, u + 0.5, v + 0.5, 4, d);
                EXPECT_NEAR(irradiance.Texel(face, u, v)[0], 1.0 + 2.0 / 3.0 * d[2], 2e-3)
                    << "face " << face << " texel " << u << ", " << v;
            }
        }
    }
}

// The faces' frame: +X is our right, +Y up, +Z our front, each face upright.
TEST(EnvironmentPyramid, FacesLookWhereTheOpenGlCubeMapLooks) {
    struct Case {
        int face;
        double column, row;  // on a face of size 2
        double direction[3];
    };
    const Case cases[] = {
        {0, 1, 1, {1, 0, 0}},
        {1, 1, 1, {-1, 0, 0}},
        {2, 1, 1, {0, 1, 0}},
        {3, 1, 1, {0, -1, 0}},
        {4, 1, 1, {0, 0, 1}},
        {5, 1, 1, {0, 0, -1}},
        // OpenGL's s and t: +X's top-left corner is (1, 1, 1), +Z's is (-1, 1, 1), +Y's (-1, 1,
        // -1).
        {0, 0, 0, {1, 1, 1}},
        {4, 0, 0, {-1, 1, 1}},
        {2, 0, 0, {-1, 1, -1}},
    };
    for (const Case& c : cases) {
        double d[3];
        CubeDirection(c.face, c.column, c.row, 2, d);
        const double length =
            std::sqrt(c.direction[0] * c.direction[0] + c.direction[1] * c.direction[1] +
                      c.direction[2] * c.direction[2]);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(d[k], c.direction[k] / length, 1e-12) << "face " << c.face << " axis " << k;
        }
    }
}

TEST(EnvironmentPyramid, EveryLevelAndAnAreaResampleKeepTheEnergy) {
    const std::vector<float> rgb = SunSky(24);
    const auto energy = [](const EnvironmentLevel& level) {
        double sum = 0;
        for (const EnvironmentTexel& t : level.texels) sum += t.rgb[0] * t.solid_angle;
        return sum;
    };
    const EnvironmentPyramid pyramid(24, rgb.data());
    ASSERT_EQ(pyramid.Levels().size(), 4u);  // 24, 12, 6, 3
    const double whole = energy(pyramid.Levels()[0]);
    for (const EnvironmentLevel& level : pyramid.Levels()) {
        EXPECT_NEAR(energy(level), whole, 1e-5 * whole) << "size " << level.face_size;
    }
    for (int s : {16, 7, 40}) {
        const std::vector<float> resampled = AreaResampleFaces(rgb.data(), 24, s);
        const EnvironmentPyramid other(s, resampled.data());
        EXPECT_NEAR(energy(other.Levels()[0]), whole, 1e-5 * whole) << "size " << s;
    }
}

}  // namespace
