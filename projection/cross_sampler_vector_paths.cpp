// The build with the vector row samplers: every one is there, and the processor
// (within CUBE2LATLON_CPU) decides.
#include "projection/cross_sampler_paths.h"

bool SamplerPathBuilt(SamplerPath) { return true; }
