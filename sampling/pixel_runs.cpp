// The choice of run stages: the widest path the processor runs within the cap
// of CUBE2LATLON_CPU (base/cpu_path.h), or none (scalar; every path of an
// AArch64 build for now). Built for every processor.
#include "sampling/pixel_runs.h"

#include "sampling/pixel_run_paths.h"

const PixelRunStages* PixelRunStagesOf(CpuPath path) {
    if (!PixelRunStagesBuilt() || !CpuPathAllows(path) || !ProcessorRunsCpuPath(path)) {
        return nullptr;
    }
    switch (path) {
        case CpuPath::kAvx512:
            return &PixelRunStagesAvx512();
        case CpuPath::kAvx2:
            return &PixelRunStagesAvx2();
        case CpuPath::kScalar:
        case CpuPath::kNeon:  // AArch64's paths have no run stages yet
        case CpuPath::kSve:
            break;
    }
    return nullptr;
}

const PixelRunStages* PixelRunStagesOfCap() {
    static const PixelRunStages* const stages = PixelRunStagesOf(CpuPathCap());
    return stages;
}
