// The run stages on AVX2: 4 doubles or 8 floats a step. Built with the flags of
// the AVX2 path (C2L_AVX2_FLAGS); used only where the processor has them.
#include "sampling/pixel_run_paths.h"
#include "sampling/pixel_runs-inl.h"

static_assert(HWY_STATIC_TARGET == HWY_AVX2, "built with the AVX2 path's flags");

const PixelRunStages& PixelRunStagesAvx2() { return c2l_runs::HWY_NAMESPACE::Stages("avx2"); }
