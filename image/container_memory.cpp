// Control-group memory limits, version 2 and version 1.
#include "image/container_memory.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Version 1 reports "no limit" as a figure near 2^63 rounded to pages; any
// limit above this is none.
constexpr long long kNoLimitAbove = 1LL << 60;

// The number a limit file holds, or 0 for "max", none or nonsense.
long long LimitIn(const std::optional<std::string>& text) {
    // An absent file counts as no limit, the same as "max".
    if (!text) {
        return 0;
    }
    // Only the text before the first space or newline counts: "536870912\n" gives "536870912",
    // while "max\n" gives "max", which fails the digit test below and so yields 0.
    const std::string value = text->substr(0, text->find_first_of(" \n"));
    // Anything but plain digits yields 0. A 19-digit figure past the range of long long comes out
    // of strtoll at its largest value, which lies above kNoLimitAbove and so also yields 0.
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos ||
        value.size() > 19) {
        return 0;
    }
    const long long limit = std::strtoll(value.c_str(), nullptr, 10);
    return limit > 0 && limit < kNoLimitAbove ? limit : 0;
}

// Here 0 means "no limit": Smaller(0, 512) is 512, Smaller(512, 0) is 512, and Smaller(256, 512)
// is 256.
long long Smaller(long long a, long long b) {
    if (a == 0) {
        return b;
    }
    return b == 0 || a < b ? a : b;
}

}  // namespace

long long ContainerMemoryLimit(const std::string& proc_self_cgroup, const std::string& cgroup_root,
                               const TextFileReader& read) {
    long long limit = 0;
    std::istringstream lines(proc_self_cgroup);
    for (std::string line; std::getline(lines, line);) {
        // "hierarchy-id:controllers:path"
        const size_t first = line.find(':');
        // A line without two colons is skipped.
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        if (path.empty() || path[0] != '/') {
            continue;
        }
        // A version 2 line reads "0::/path", with hierarchy id 0 and an empty controller list.
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            // Version 2: the group and every group above it may each set one.
            for (;;) {
                // For the path "/a/b", the loop reads root/a/b, then root/a, then cgroup_root
                // itself, and stops after that last one.
                const std::string folder = cgroup_root + (path == "/" ? "" : path);
                limit = Smaller(limit, LimitIn(read(folder + "/memory.max")));
                if (path == "/") {
                    break;
                }
                const size_t slash = path.find_last_of('/');
                // A slash at index 0 means a top-level group such as "/a", whose parent is "/".
                path = slash == 0 ? "/" : path.substr(0, slash);
            }
            continue;
        }
        // Version 1 controllers are comma-separated, such as "cpu,memory". Only the memory
        // controller's file, under cgroup_root/memory, is read.
        std::istringstream names(controllers);
        for (std::string name; std::getline(names, name, ',');) {
            if (name == "memory") {
                const std::string folder = cgroup_root + "/memory" + (path == "/" ? "" : path);
                limit = Smaller(limit, LimitIn(read(folder + "/memory.limit_in_bytes")));
            }
        }
    }
    // The result is 0 when no line named a readable, finite limit.
    return limit;
}

long long ContainerMemoryBytes() {
    const char* fake_root = std::getenv("C2L_CGROUP_ROOT");
    const std::string root = fake_root != nullptr ? fake_root : "";
    // The reader returns the whole file, or nothing when it cannot be opened.
    const TextFileReader read = [](const std::string& path) -> std::optional<std::string> {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            return std::nullopt;
        }
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    };
    const std::optional<std::string> groups = read(root + "/proc/self/cgroup");
    // An unreadable /proc/self/cgroup, as on a system without control groups, gives 0.
    return groups ? ContainerMemoryLimit(*groups, root + "/sys/fs/cgroup", read) : 0;
}
