// A build without the vector run stages (C2L_VECTOR_SAMPLERS off): every sample
// goes through the scalar functions, and these are never reached.
#include <cstdlib>

#include "sampling/pixel_run_paths.h"

bool PixelRunStagesBuilt() { return false; }

const PixelRunStages& PixelRunStagesAvx2() { std::abort(); }
const PixelRunStages& PixelRunStagesAvx512() { std::abort(); }
