// The specular mip chain of an environment: level k of L the split-sum
// prefilter at the perceptual roughness the mapping gives it (alpha its
// square), level 0 the environment itself, area-filtered; face sizes halve
// from the top one down to the smallest asked. The mappings are rows of one
// table, each named and worded for the file's key/values and the docs.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "image/cube_mip_chain.h"
#include "lighting/environment_pyramid.h"
#include "lighting/lobe_convolution.h"

enum class RoughnessMapping { kLinear, kCmgen };

struct RoughnessMappingRow {
    RoughnessMapping mapping;
    std::string_view name;
    std::string_view description;  // as the KTX2 key/value and the docs say it
    double (*roughness)(int level, int levels);
};
std::span<const RoughnessMappingRow> RoughnessMappingRows();
const RoughnessMappingRow& RoughnessMappingRowOf(RoughnessMapping mapping);
const RoughnessMappingRow* RoughnessMappingNamed(std::string_view name);

struct SpecularChainOptions {
    int face_size = 256;  // of level 0, a power of two
    int min_size = 1;     // the chain stops at this face size
    RoughnessMapping mapping = RoughnessMapping::kLinear;
    double tolerance = kDefaultConvolutionTolerance;
};

// The number of levels from face_size halving down to min_size.
int SpecularLevelCount(const SpecularChainOptions& options);

// pyramid must hold a level of options.face_size. level_done, when set, hears
// of each level made (its index and the count).
TCubeMipChain PrefilterSpecular(const EnvironmentPyramid& pyramid,
                                const SpecularChainOptions& options, const RowRunner& run,
                                const std::function<void(int level, int levels)>& level_done = {});
