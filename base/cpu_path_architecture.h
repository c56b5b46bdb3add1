// Internal to base/: what each architecture's file (cpu_path_x86.cpp,
// cpu_path_arm64.cpp, cpu_path_portable.cpp; the build compiles one) tells the
// shared cap in cpu_path.cpp.
#pragma once

#include <span>

#include "base/cpu_path.h"

// The architecture's paths in widening order, kScalar first.
std::span<const CpuPath> ArchitectureCpuPaths();

// Whether the processor and operating system run a path of ArchitectureCpuPaths()
// other than kScalar.
bool ArchitectureRunsCpuPath(CpuPath path);

// The SVE vector length in bits, 0 without SVE.
int ArchitectureSveVectorBits();
