// Internal to sampling/: the vector stages of each instruction set behind
// PixelRunStagesOf. Each is compiled in its own translation unit with that set
// switched on and must be used only where the processor runs it.
#pragma once

#include "sampling/pixel_runs.h"

// Whether this build holds the vector stages (C2L_VECTOR_SAMPLERS).
bool PixelRunStagesBuilt();

const PixelRunStages& PixelRunStagesAvx2();
const PixelRunStages& PixelRunStagesAvx512();
