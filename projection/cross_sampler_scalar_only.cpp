// A build without the vector row samplers (C2L_VECTOR_SAMPLERS off, or an
// architecture with none of ours): only the scalar one.
#include "projection/cross_sampler_paths.h"

std::span<const BuiltRowSampler> BuiltRowSamplers() { return {}; }
