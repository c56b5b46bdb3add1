// The build with SLEEF: every row sampler is there, and the processor decides.
#include "projection/cross_sampler_paths.h"

bool SamplerPathBuilt(SamplerPath) { return true; }
