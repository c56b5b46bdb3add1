// The roughness mappings and the chain's levels, each convolved over the
// environment's pyramid.
#include "lighting/specular_chain.h"

#include <cmath>

namespace {

// Level k of L gets k / (L - 1), so L = 5 gives 0, 0.25, 0.5, 0.75 and 1; a chain of one level
// gets 0 rather than dividing by zero.
double LinearRoughness(int level, int levels) {
    return levels > 1 ? static_cast<double>(level) / (levels - 1) : 0.0;
}
// Filament's shaders read the level lod = (L - 1) r (2 - r) for roughness r;
// its inverse gives each level's roughness.
double CmgenRoughness(int level, int levels) {
    // The inverse of lod = (L - 1) r (2 - r) for lod = k: L = 5, level 2 gives t = 0.5 and r = 1 -
    // sqrt(0.5) ≈ 0.293, and 4 · 0.293 · 1.707 ≈ 2; the top level gives r = 1, as the linear
    // mapping does.
    return 1.0 - std::sqrt(1.0 - LinearRoughness(level, levels));
}

constexpr RoughnessMappingRow kMappings[] = {
    {RoughnessMapping::kLinear, "linear",
     "level k of L: perceptual roughness k / (L - 1), GGX alpha its square", LinearRoughness},
    {RoughnessMapping::kCmgen, "cmgen",
     "level k of L: perceptual roughness 1 - sqrt(1 - k / (L - 1)) (Filament's lod = (L - 1) r "
     "(2 - r)), GGX alpha its square",
     CmgenRoughness},
};

}  // namespace

std::span<const RoughnessMappingRow> RoughnessMappingRows() { return kMappings; }

const RoughnessMappingRow& RoughnessMappingRowOf(RoughnessMapping mapping) {
    // Indexes the table by the enum's value, so the rows of kMappings must stay in the enum's
    // order.
    return kMappings[static_cast<int>(mapping)];
}

const RoughnessMappingRow* RoughnessMappingNamed(std::string_view name) {
    for (const RoughnessMappingRow& row : kMappings) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

int SpecularLevelCount(const SpecularChainOptions& options) {
    int levels = 1;
    // Counts halvings while half the face is still at least min_size, with min_size below 1 taken
    // as 1: face 256 and min 16 give 256, 128, 64, 32, 16, that is 5 levels.
    for (int s = options.face_size; s / 2 >= std::max(options.min_size, 1); s /= 2) ++levels;
    return levels;
}

TCubeMipChain PrefilterSpecular(const EnvironmentPyramid& pyramid,
                                const SpecularChainOptions& options, const RowRunner& run,
                                const std::function<void(int level, int levels)>& level_done) {
    const int levels = SpecularLevelCount(options);
    const RoughnessMappingRow& mapping = RoughnessMappingRowOf(options.mapping);
    TCubeMipChain chain;
    for (int k = 0; k < levels; ++k) {
        const int s = options.face_size >> k;
        const double roughness = mapping.roughness(k, levels);
        // Zero roughness (level 0 under both mappings) is a mirror, so the pyramid's level of that
        // size is copied rather than convolved; the pyramid must hold a level of size s, since its
        // pointer is dereferenced.
        if (roughness <= 0.0) {
            chain.levels.push_back(RadianceLevel(*pyramid.LevelOfSize(s)));
        } else {
            Lobe lobe;
            lobe.alpha = roughness * roughness;
            chain.levels.push_back(ConvolveLevel(pyramid, lobe, s, options.tolerance, run));
        }
        // Called after the level is in the chain, with k counting from 0.
        if (level_done) level_done(k, levels);
    }
    return chain;
}
