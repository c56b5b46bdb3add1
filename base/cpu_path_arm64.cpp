// The AArch64 paths (scalar, neon, sve) and the processor's features as Linux
// reports them (the auxiliary vector's hardware capabilities), with SVE's
// vector length from prctl. Advanced SIMD is part of every AArch64 processor;
// SVE counts when its length is 128, 256 or 512 bits, the lengths the vector
// code is built for (those of every SVE processor made; another runs neon).
#include <sys/auxv.h>
#include <sys/prctl.h>

#include "base/cpu_path_architecture.h"

namespace {

constexpr CpuPath kPaths[] = {CpuPath::kScalar, CpuPath::kNeon, CpuPath::kSve};

// The auxiliary vector's bits (Linux's asm/hwcap.h), named here so that the
// file builds against any kernel headers.
constexpr unsigned long kHwcapAsimd = 1ul << 1;
constexpr unsigned long kHwcapSve = 1ul << 22;
constexpr int kPrSveGetVl = 51;             // PR_SVE_GET_VL
constexpr int kPrSveVlLengthMask = 0xffff;  // PR_SVE_VL_LEN_MASK: the length in bytes

bool HasSve() { return (getauxval(AT_HWCAP) & kHwcapSve) != 0; }

}  // namespace

int ArchitectureSveVectorBits() {
    if (!HasSve()) {
        return 0;
    }
    const int got = prctl(kPrSveGetVl, 0, 0, 0, 0);
    return got < 0 ? 0 : 8 * (got & kPrSveVlLengthMask);
}

std::span<const CpuPath> ArchitectureCpuPaths() { return kPaths; }

bool ArchitectureRunsCpuPath(CpuPath path) {
    switch (path) {
        case CpuPath::kNeon:
            return (getauxval(AT_HWCAP) & kHwcapAsimd) != 0;
        case CpuPath::kSve: {
            const int bits = ArchitectureSveVectorBits();
            return bits == 128 || bits == 256 || bits == 512;
        }
        default:
            return false;
    }
}
