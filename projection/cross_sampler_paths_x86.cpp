// The x86-64 build's vector row samplers: AVX2 (4 pixels a step) and AVX-512 (8).
#include "projection/cross_sampler_paths.h"

namespace {

constexpr BuiltRowSampler kBuilt[] = {
    {SamplerPath::kAvx2, CpuPath::kAvx2, CrossSampleRowAvx2},
    {SamplerPath::kAvx512, CpuPath::kAvx512, CrossSampleRowAvx512},
};

}  // namespace

std::span<const BuiltRowSampler> BuiltRowSamplers() { return kBuilt; }
