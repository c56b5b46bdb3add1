// The split sum's second half, the DFG table: the GGX specular BRDF
// (height-correlated Smith masking, Schlick's Fresnel) integrated over the
// hemisphere for each n.v and perceptual roughness, as the two numbers a
// shader combines with F0. Column i holds n.v = (i + 0.5) / size, row j the
// perceptual roughness (j + 0.5) / size (alpha its square), the first row
// stored first, so texture(dfg, vec2(n.v, roughness)) reads it in OpenGL and
// Vulkan. Two forms, rows of one table:
// - single scattering (the scale and bias): r = integral of (1 - Fc) Gv,
//   g = integral of Fc Gv, specular = F0 r + g;
// - multiple scattering: r = integral of Fc Gv, g = integral of Gv,
//   specular = mix(r, g, F0), energy compensation 1 + F0 (1 / g - 1);
// with Fc = (1 - v.h)^5 and Gv = G2(v, l) (v.h) / ((n.h)(n.v)), the weight of
// a half vector drawn from the GGX distribution.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "lighting/lobe_convolution.h"

enum class DfgForm { kSingleScattering, kMultipleScattering };

struct DfgFormRow {
    DfgForm form;
    std::string_view name;         // as --dfg-form takes it
    std::string_view description;  // as the KTX2 key/value and the docs say it
    // The texel's (r, g) from the integrals of (1 - Fc) Gv and of Fc Gv.
    void (*pair)(double one_minus_fresnel, double fresnel, float out[2]);
};
std::span<const DfgFormRow> DfgFormRows();
const DfgFormRow& DfgFormRowOf(DfgForm form);
const DfgFormRow* DfgFormNamed(std::string_view name);

// The default table size, and the largest taken.
constexpr int kDefaultDfgSize = 128;
constexpr int kMaxDfgSize = 4096;

// The integrals of (1 - Fc) Gv and of Fc Gv at n.v and GGX alpha.
void IntegrateDfg(double n_dot_v, double alpha, double& one_minus_fresnel, double& fresnel);

// The size x size table, RG floats texel after texel (row by row from the
// first), its rows made through run.
std::vector<float> DfgTable(int size, DfgForm form, const RowRunner& run);
