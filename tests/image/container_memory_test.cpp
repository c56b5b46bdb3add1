// The container's memory limit from made-up control-group files: version 2's
// memory.max up the hierarchy, version 1's memory controller, the figures that
// mean no limit, and what the image limit becomes inside a container.
#include "image/container_memory.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "image/loader.h"

namespace {

constexpr long long kMiB = 1LL << 20;

TEST(ContainerMemory, TheSmallestLimitOfTheProcessGroupsCounts) {
    struct Case {
        const char* what;
        std::string groups;                        // /proc/self/cgroup
        std::map<std::string, std::string> files;  // under /cg
        long long limit;
    };
    const Case cases[] = {
        {"v2, limited", "0::/app\n", {{"/cg/app/memory.max", "536870912\n"}}, 512 * kMiB},
        {"v2, max", "0::/app\n", {{"/cg/app/memory.max", "max\n"}}, 0},
        {"v2, a parent smaller",
         "0::/box/app\n",
         {{"/cg/box/app/memory.max", "max\n"}, {"/cg/box/memory.max", "268435456\n"}},
         256 * kMiB},
        {"v2, the root group", "0::/\n", {{"/cg/memory.max", "1048576\n"}}, kMiB},
        {"v1, memory controller",
         "12:cpu,cpuacct:/x\n7:memory:/docker/abc\n",
         {{"/cg/memory/docker/abc/memory.limit_in_bytes", "1073741824\n"}},
         1024 * kMiB},
        {"v1, unlimited",
         "7:memory:/\n",
         {{"/cg/memory/memory.limit_in_bytes", "9223372036854771712\n"}},
         0},
        {"files missing", "0::/gone\n", {}, 0},
        {"nonsense", "garbage\n0::relative\n", {{"/cg/memory.max", "12x\n"}}, 0},
    };
    for (const Case& c : cases) {
        const TextFileReader read = [&](const std::string& path) -> std::optional<std::string> {
            const auto found = c.files.find(path);
            if (found == c.files.end()) {
                return std::nullopt;
            }
            return found->second;
        };
        EXPECT_EQ(ContainerMemoryLimit(c.groups, "/cg", read), c.limit) << c.what;
    }
}

TEST(ContainerMemory, AContainerHoldsTheImageLimitToHalfWhatItGrants) {
    constexpr long long kGiB = 1LL << 30;
    EXPECT_EQ(ImageBytesLimitFor(16 * kGiB, 0), 4 * kGiB);
    EXPECT_EQ(ImageBytesLimitFor(16 * kGiB, 2 * kGiB), kGiB);
    EXPECT_EQ(ImageBytesLimitFor(16 * kGiB, 512 * kMiB), 256 * kMiB);  // below the machine floor
    EXPECT_EQ(ImageBytesLimitFor(2 * kGiB, 64 * kGiB), kGiB);          // the machine is smaller
}

}  // namespace
