// The real cube2latlon, run headless, given a "cubemap1.png" that is not an
// image file at all or is built to exhaust it: a device, a pipe (with and
// without a writer), a socket, broken links, and inputs the fuzzers found. Each
// is refused at once with one line naming the file, status 1, and an old
// "latlon.png" left as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/cross_fixtures.h"

namespace {

namespace fs = std::filesystem;

const std::map<std::string, std::string> kNoDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};

TEST(HostileSource, NonFilesAndFoundInputsAreRefusedAtOnce) {
    ScratchDir folder;
    const std::string program = InstallProgramCopy(folder, C2L_PROGRAM_PATH);
    const std::string source = folder / "cubemap1.png";
    int held_fd = -1;  // an end of a pipe or a socket kept open during the run
    // A source that cannot be opened is told with the folder searched.
    const std::string looked = "; looked in " + fs::canonical(folder.Path()).string();
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string expected;  // the whole stderr line after "cube2latlon: "
    } const cases[] = {
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", source); },
         "cubemap1.png: is a device, not an image file"},
        {"a link to /dev/urandom", [&] { fs::create_symlink("/dev/urandom", source); },
         "cubemap1.png: is a device, not an image file"},
        {"a pipe nobody writes to", [&] { mkfifo(source.c_str(), 0600); },
         "cubemap1.png: is a pipe, not an image file"},
        {"a pipe with a writer that never finishes",
         [&] {
             mkfifo(source.c_str(), 0600);
             held_fd = open(source.c_str(), O_RDWR);  // a reader-writer: opens at once
             const std::string junk(4096, '\xFF');
             if (write(held_fd, junk.data(), junk.size()) < 0) held_fd = -1;
         },
         "cubemap1.png: is a pipe, not an image file"},
        {"a socket",
         [&] {
             held_fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, source.c_str(), sizeof address.sun_path - 1);
             bind(held_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
             listen(held_fd, 1);
         },
         "cubemap1.png: cannot open (No such device or address)" + looked},
        {"a link to nothing", [&] { fs::create_symlink(folder / "missing.png", source); },
         "cubemap1.png: cannot open (No such file or directory)" + looked},
        {"a link to itself", [&] { fs::create_symlink(source, source); },
         "cubemap1.png: cannot open (Too many levels of symbolic links)" + looked},
        {"a progressive JPEG frame of 25368 x 10335 without tables (found by fuzzing)",
         [&] {
             fs::copy_file(std::string(C2L_FUZZ_DIR) +
                               "/regressions/load_file-progressive-header-without-tables.jpg",
                           source);
         },
         "cubemap1.png: damaged JPEG data (the first scan of a progressive image is not a DC "
         "scan)"},
        {"a 285-byte JPEG claiming 40000 x 30000",
         [&] {
             fs::copy_file(std::string(C2L_FUZZ_DIR) +
                               "/regressions/jpeg_decoder-baseline-40000x30000-over-one-row-of-"
                               "blocks.jpg",
                           source);
         },
         "cubemap1.png: damaged JPEG data (the file holds data for at most 16 of its 30000 "
         "rows)"},
    };
    const std::string old_panorama = "an earlier panorama";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(source);
        c.make();
        WriteFile(folder / "latlon.png", old_panorama);
        ChildProcess child({program}, folder.Path(), kNoDisplay);
        std::optional<ChildResult> result = child.Wait(30000);
        if (held_fd >= 0) close(held_fd), held_fd = -1;
        ASSERT_TRUE(result.has_value()) << "the program is still waiting on its source";
        EXPECT_TRUE(result->exited);
        EXPECT_EQ(result->status, 1);
        // The last line of stderr (a note that there is no display may come first).
        const std::string line = std::string("cube2latlon: ") + c.expected + "\n";
        EXPECT_TRUE(result->err.size() >= line.size() &&
                    result->err.compare(result->err.size() - line.size(), line.size(), line) == 0)
            << result->err;
        EXPECT_EQ(result->out, "");
        EXPECT_EQ(ReadText(folder / "latlon.png"), old_panorama);
    }
}

}  // namespace
