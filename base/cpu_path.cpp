// The path cap shared by every architecture: the names, CUBE2LATLON_CPU read
// once on first use, and the order of the architecture's own paths (from its
// file, cpu_path_ARCH.cpp), which says what a cap allows.
#include "base/cpu_path.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/cpu_path_architecture.h"

namespace {

struct PathName {
    CpuPath path;
    const char* name;
};
constexpr PathName kPathNames[] = {{CpuPath::kScalar, "scalar"},
                                   {CpuPath::kAvx2, "avx2"},
                                   {CpuPath::kAvx512, "avx512"},
                                   {CpuPath::kNeon, "neon"},
                                   {CpuPath::kSve, "sve"}};

// The position of path in the architecture's list; -1 for a path it does not have.
int Rank(CpuPath path) {
    const std::span<const CpuPath> paths = ArchitectureCpuPaths();
    const auto found = std::find(paths.begin(), paths.end(), path);
    return found == paths.end() ? -1 : static_cast<int>(found - paths.begin());
}

CpuPath WidestProcessorPath() {
    CpuPath widest = CpuPath::kScalar;
    for (const CpuPath path : ArchitectureCpuPaths()) {
        if (ProcessorRunsCpuPath(path)) {
            widest = path;
        }
    }
    return widest;
}

// "scalar, avx2 or avx512": the architecture's names for a refusal.
std::string NamesOfThisArchitecture() {
    const std::span<const CpuPath> paths = ArchitectureCpuPaths();
    std::string names;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (i > 0) {
            names += i + 1 == paths.size() ? " or " : ", ";
        }
        names += CpuPathName(paths[i]);
    }
    return names;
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
    for (const PathName& row : kPathNames) {
        if (std::strcmp(value, row.name) != 0) {
            continue;
        }
        if (!ProcessorRunsCpuPath(row.path)) {
            return {CpuPath::kScalar, std::string("CUBE2LATLON_CPU=") + value +
                                          ": this processor cannot run the " + value + " path"};
        }
        return {row.path, ""};
    }
    return {CpuPath::kScalar, std::string("CUBE2LATLON_CPU=") + value + " names no path (" +
                                  NamesOfThisArchitecture() + ")"};
}

const Setting& TheSetting() {
    static const Setting setting = ReadSetting();
    return setting;
}

}  // namespace

const char* CpuPathName(CpuPath path) {
    for (const PathName& row : kPathNames) {
        if (row.path == path) {
            return row.name;
        }
    }
    return "scalar";
}

std::span<const CpuPath> CpuPathsOfThisArchitecture() { return ArchitectureCpuPaths(); }

bool ProcessorRunsCpuPath(CpuPath path) {
    if (path == CpuPath::kScalar) {
        return true;
    }
    return Rank(path) > 0 && ArchitectureRunsCpuPath(path);
}

int SveVectorBits() { return ArchitectureSveVectorBits(); }

CpuPath CpuPathCap() { return TheSetting().cap; }

bool CpuPathAllows(CpuPath path) {
    const int rank = Rank(path);
    return rank >= 0 && rank <= Rank(CpuPathCap());
}

std::string CpuPathRefusal() { return TheSetting().refusal; }
