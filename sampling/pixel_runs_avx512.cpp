// The run stages on AVX-512: 8 doubles or 16 floats a step. Built with the flags
// of the AVX-512 path (C2L_AVX512_FLAGS); used only where the processor has them.
#include "sampling/pixel_run_paths.h"
#include "sampling/pixel_runs-inl.h"

static_assert(HWY_STATIC_TARGET == HWY_AVX3, "built with the AVX-512 path's flags");

const PixelRunStages& PixelRunStagesAvx512() { return c2l_runs::HWY_NAMESPACE::Stages("avx512"); }
