// The AArch64 build's vector row samplers: NEON (2 pixels a step) and SVE, whose
// sampler is the copy built for the processor's vector length (2, 4 or 8 pixels
// a step at 128, 256 or 512 bits), chosen once on first use.
#include "projection/cross_sampler_paths.h"

namespace {

RowSampler SveSamplerOfThisLength() {
    switch (SveVectorBits()) {
        case 128:
            return CrossSampleRowSve128;
        case 256:
            return CrossSampleRowSve256;
        case 512:
            return CrossSampleRowSve512;
        default:
            return nullptr;  // base refuses the sve path at any other length
    }
}

int CrossSampleRowSve(int y, int x_begin, int count, int s, int width, const RowOutputs& out) {
    static const RowSampler sampler = SveSamplerOfThisLength();
    return sampler(y, x_begin, count, s, width, out);
}

constexpr BuiltRowSampler kBuilt[] = {
    {SamplerPath::kNeon, CpuPath::kNeon, CrossSampleRowNeon},
    {SamplerPath::kSve, CpuPath::kSve, CrossSampleRowSve},
};

}  // namespace

std::span<const BuiltRowSampler> BuiltRowSamplers() { return kBuilt; }
