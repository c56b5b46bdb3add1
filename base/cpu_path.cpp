// The path cap: the processor's features through the compiler's run-time check
// (cpuid, and for AVX and AVX-512 the operating system's saving of their
// registers), and CUBE2LATLON_CPU, both read once on first use.
#include "base/cpu_path.h"

#include <cpuid.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr CpuPath kPaths[] = {CpuPath::kScalar, CpuPath::kAvx2, CpuPath::kAvx512};

CpuPath WidestProcessorPath() {
    CpuPath widest = CpuPath::kScalar;
    for (const CpuPath path : kPaths) {
        if (ProcessorRunsCpuPath(path)) {
            widest = path;
        }
    }
    return widest;
}

struct Setting {
    CpuPath cap;
    std::string refusal;
};

Setting ReadSetting() {
    const char* value = std::getenv("CUBE2LATLON_CPU");
    if (value == nullptr || *value == '\0') {
        return {WidestProcessorPath(), ""};
    }
    for (const CpuPath path : kPaths) {
        if (std::strcmp(value, CpuPathName(path)) != 0) {
            continue;
        }
        if (!ProcessorRunsCpuPath(path)) {
            return {CpuPath::kScalar, std::string("CUBE2LATLON_CPU=") + value +
                                          ": this processor cannot run the " + value + " path"};
        }
        return {path, ""};
    }
    return {CpuPath::kScalar,
            std::string("CUBE2LATLON_CPU=") + value + " names no path (scalar, avx2 or avx512)"};
}

const Setting& TheSetting() {
    static const Setting setting = ReadSetting();
    return setting;
}

}  // namespace

const char* CpuPathName(CpuPath path) {
    switch (path) {
        case CpuPath::kAvx512:
            return "avx512";
        case CpuPath::kAvx2:
            return "avx2";
        case CpuPath::kScalar:
            break;
    }
    return "scalar";
}

namespace {

// F16C (half-float conversion), which clang's __builtin_cpu_supports does
// not name: CPUID leaf 1, ECX.
bool SupportsF16c() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_F16C) != 0;
}

}  // namespace

bool ProcessorRunsCpuPath(CpuPath path) {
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
        case CpuPath::kScalar:
            break;
    }
    return true;
}

CpuPath CpuPathCap() { return TheSetting().cap; }

bool CpuPathAllows(CpuPath path) {
    return static_cast<int>(path) <= static_cast<int>(CpuPathCap());
}

std::string CpuPathRefusal() { return TheSetting().refusal; }
