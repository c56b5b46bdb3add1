// The build with the vector run stages: every one is there, and the processor
// (within CUBE2LATLON_CPU) decides.
#include "sampling/pixel_run_paths.h"

bool PixelRunStagesBuilt() { return true; }
