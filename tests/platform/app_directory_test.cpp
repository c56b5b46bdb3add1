// The application directory rule: up to the last separator, roots keep theirs.
#include "base/app_directory.h"

#include <gtest/gtest.h>

namespace {

struct DirectoryCase {
    const char* executable;
    const char* directory;
};

TEST(ApplicationDirectoryTest, CutsAtTheLastSeparator) {
    const DirectoryCase cases[] = {
        {"/usr/local/bin/cube2latlon", "/usr/local/bin"},
        {"/opt/c2l/cube2latlon", "/opt/c2l"},
        {"C:\\Apps\\Quenrode\\cube2latlon.exe", "C:/Apps/Quenrode"},  // backslashes become "/"
        {"C:\\cube2latlon.exe", "C:/"},                               // drive root keeps its slash
        {"D:/x", "D:/"},
        {"/cube2latlon", "/"},  // the root keeps its slash
        {"tools\\sub/cube2latlon", "tools/sub"},
        {"a/b/", "a/b"},
        {"cube2latlon", ""},  // no separator: stay
        {"", ""},
    };
    for (const DirectoryCase& c : cases) {
        EXPECT_EQ(ApplicationDirectory(c.executable), c.directory) << c.executable;
    }
}

}  // namespace
