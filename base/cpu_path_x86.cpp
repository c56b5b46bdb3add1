// The x86-64 paths (scalar, avx2, avx512) and the processor's features through
// the compiler's run-time check: cpuid, and for AVX and AVX-512 the operating
// system's saving of their registers.
#include <cpuid.h>

#include "base/cpu_path_architecture.h"

namespace {

constexpr CpuPath kPaths[] = {CpuPath::kScalar, CpuPath::kAvx2, CpuPath::kAvx512};

// F16C (half-float conversion), which clang's __builtin_cpu_supports does
// not name: CPUID leaf 1, ECX.
bool SupportsF16c() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_F16C) != 0;
}

}  // namespace

std::span<const CpuPath> ArchitectureCpuPaths() { return kPaths; }

bool ArchitectureRunsCpuPath(CpuPath path) {
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                      __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
                      SupportsF16c();
    switch (path) {
        case CpuPath::kAvx512:
            return avx2 && __builtin_cpu_supports("avx512f") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
                   __builtin_cpu_supports("avx512bw");
        case CpuPath::kAvx2:
            return avx2;
        default:
            return false;
    }
}

int ArchitectureSveVectorBits() { return 0; }
