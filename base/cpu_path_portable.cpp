// An architecture with no vector path of ours: scalar only.
#include "base/cpu_path_architecture.h"

namespace {

constexpr CpuPath kPaths[] = {CpuPath::kScalar};

}  // namespace

std::span<const CpuPath> ArchitectureCpuPaths() { return kPaths; }

bool ArchitectureRunsCpuPath(CpuPath) { return false; }

int ArchitectureSveVectorBits() { return 0; }
