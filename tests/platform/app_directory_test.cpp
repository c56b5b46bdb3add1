// The application directory rule: up to the last separator, roots keep theirs;
// a backslash separates only under the Windows rules.
#include "base/app_directory.h"

#include <gtest/gtest.h>

namespace {

struct DirectoryCase {
    PathRules rules;
    const char* executable;
    const char* directory;
};

TEST(ApplicationDirectoryTest, CutsAtTheLastSeparator) {
    constexpr PathRules kPosix = PathRules::kPosix;
    constexpr PathRules kWindows = PathRules::kWindows;
    const DirectoryCase cases[] = {
        {kPosix, "/usr/local/bin/cube2latlon", "/usr/local/bin"},
        {kPosix, "/opt/c2l/cube2latlon", "/opt/c2l"},
        {kPosix, "/cube2latlon", "/"},  // the root keeps its slash
        {kPosix, "a/b/", "a/b"},
        {kPosix, "cube2latlon", ""},  // no separator: stay
        {kPosix, "", ""},
        // On Linux a backslash is part of a folder's name.
        {kPosix, "/home/u/odd\\name/cube2latlon", "/home/u/odd\\name"},
        {kPosix, "/opt/back\\slash\\", "/opt"},
        {kPosix, "tools\\cube2latlon", ""},
        {kPosix, "C:/x", "C:"},  // no drives: "C:" is a folder
        {kWindows, "C:\\Apps\\Quenrode\\cube2latlon.exe", "C:/Apps/Quenrode"},
        {kWindows, "C:\\cube2latlon.exe", "C:/"},  // drive root keeps its slash
        {kWindows, "D:/x", "D:/"},
        {kWindows, "tools\\sub/cube2latlon", "tools/sub"},
        {kWindows, "\\cube2latlon.exe", "/"},
        {kWindows, "cube2latlon.exe", ""},
    };
    for (const DirectoryCase& c : cases) {
        EXPECT_EQ(ApplicationDirectory(c.executable, c.rules), c.directory) << c.executable;
    }
}

}  // namespace
