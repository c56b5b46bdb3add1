// Real spherical harmonics of the environment's radiance, integrated exactly
// over its texels (each texel's radiance times the basis at its centre times
// its exact solid angle; no sampling): bands 1 to 5, in the usual order
// (l = 0 .. B - 1, m = -l .. l), the basis without the Condon-Shortley phase
// (Y_1-1 = 0.4886 y, Y_10 = 0.4886 z, Y_11 = 0.4886 x, as Sloan and
// Ramamoorthi-Hanrahan write it), in the OpenGL frame of the cube's faces.
// Three conventions of the coefficients:
//   radiance:   L_lm, the integral of L(w) Y_lm(w);
//   irradiance: E_lm = A_l L_lm, the radiance convolved with the clamped
//               cosine (A_0 = pi, A_1 = 2 pi / 3, A_2 = pi / 4, A_3 = 0,
//               A_4 = -pi / 24), so E(n) = sum E_lm Y_lm(n);
//   filament:   cmgen's pre-scaled form for 3 bands, A_l / pi L_lm times the
//               constant of Y_lm, so E(n) / pi = c0 + c1 y + c2 z + c3 x +
//               c4 yx + c5 yz + c6 (3 z^2 - 1) + c7 zx + c8 (x^2 - y^2).
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "lighting/environment_pyramid.h"

constexpr int kMaxShBands = 5;

enum class ShConvention { kRadiance, kIrradiance, kFilament };

struct ShConventionRow {
    ShConvention convention;
    std::string_view name;
    int max_bands;
};
// The conventions by name: radiance, irradiance, filament.
const ShConventionRow* ShConventionNamed(std::string_view name);
std::string_view ShConventionName(ShConvention convention);

// The bands * bands basis functions at unit direction d.
void ShBasis(int bands, const double d[3], double* out);

// The radiance coefficients L_lm (bands * bands of them, RGB).
std::vector<std::array<double, 3>> ProjectOntoSh(const EnvironmentLevel& level, int bands);

// The coefficients in convention (from radiance ones).
std::vector<std::array<double, 3>> ShInConvention(
    const std::vector<std::array<double, 3>>& radiance, int bands, ShConvention convention);

// The JSON file: {"bands": B, "convention": ..., "frame": ..., "coefficients": [[r, g, b], ...]}.
std::string ShJson(const std::vector<std::array<double, 3>>& coefficients, int bands,
                   ShConvention convention);
