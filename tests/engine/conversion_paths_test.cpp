// Every path through the converter tells its user the same things: the
// warnings about a source converted all the same, the time of each file of a
// batch under the file's name, and each INPUT file opened once (seen by strace
// from outside). The paths: the cross pass (with the early start and on one
// job), the face passes, the filters, supersampling, the deep passes and the
// way back, 8-bit and deep.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "image/pixmap.h"
#include "tests/support/child_process.h"
#include "tests/support/cross_fixtures.h"
#include "tests/support/required_parts.h"
#include "tests/support/scratch_files.h"

namespace {

const std::map<std::string, std::string> kNoDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};

ChildResult RunChild(const std::vector<std::string>& argv, const std::string& folder) {
    ChildProcess child(argv, folder, kNoDisplay);
    std::optional<ChildResult> result = child.Wait(120000);
    EXPECT_TRUE(result.has_value()) << "the converter did not finish";
    return result.value_or(ChildResult{});
}

std::vector<std::string> ConvertCommand(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {C2L_CONVERT_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

struct Path {
    const char* name;
    std::vector<std::string> options;
};

// Into a panorama from a horizontal cross, named as such (the sources are not
// 4:3, which auto would refuse).
const std::vector<Path> kForwardPaths = {
    {"cross pass, early start", {"--exact", "--jobs", "2"}},
    {"cross pass, one job", {"--exact", "--jobs", "1"}},
    {"centred geometry", {"--layout", "hcross", "--geometry", "centred", "--filter", "nearest"}},
    {"bilinear", {"--layout", "hcross", "--filter", "bilinear"}},
    {"supersampled", {"--layout", "hcross", "--supersample", "2"}},
    {"16 bits", {"--layout", "hcross", "--depth", "16"}},
    {"OpenEXR, bicubic", {"--layout", "hcross", "--format", "exr", "--filter", "bicubic"}},
};
// From a panorama back into a cube map.
const std::vector<Path> kBackPaths = {
    {"nearest", {"--to", "hcross", "--filter", "nearest"}},
    {"bilinear", {"--to", "c3x2", "--filter", "bilinear"}},
    {"16 bits", {"--to", "hcross", "--depth", "16"}},
};

// A JPEG whose scan data stops half way (its header whole): it loads, with a
// notice that it ended early. The image is a pattern, so the scan is long.
void WriteCutJpeg(int width, int height, const std::string& path) {
    PixmapRef image = TPixmap::Create(width, height, PIXEL_RGB888, kRowAlignment);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            WritePixel(*image, x, y,
                       0xFF000000u | static_cast<uint32_t>((x * 37 + y * 91) * 2654435761u >> 8));
        }
    }
    WriteJpeg(*image, path);
    Bytes bytes = ReadFile(path);
    size_t scan = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) {
            scan = i;
            break;
        }
    }
    ASSERT_GT(scan, 0u) << "no start of scan";
    bytes.resize(scan + (bytes.size() - scan) / 2);
    WriteFile(path, bytes);
}

class ConversionPaths : public ::testing::Test {
  protected:
    void SetUp() override {
        // 64 x 56: tall enough for face size 16 (48 rows), but not 4:3.
        PixmapRef odd = TPixmap::Create(64, 56, PIXEL_RGB888, kRowAlignment);
        PixmapRef cross = MakeTestCross(16);
        for (int y = 0; y < odd->height; ++y) {
            for (int x = 0; x < odd->width; ++x) {
                WritePixel(*odd, x, y, ReadPixel(*cross, x, y % cross->height));
            }
        }
        WritePng(*odd, folder_ / "odd.png");
        WritePng(*cross, folder_ / "cross.png");
        WritePng(*cross, folder_ / "second.png");
        ASSERT_EQ(
            RunChild(ConvertCommand({"cross.png", "pano.png", "--width", "128"}), folder_.Path())
                .status,
            0);
        ASSERT_EQ(
            RunChild(ConvertCommand({"cross.png", "pano2.png", "--width", "128"}), folder_.Path())
                .status,
            0);
    }
    ScratchDir folder_;
};

TEST_F(ConversionPaths, EveryPathWarnsOfASourceConvertedAllTheSame) {
    for (const Path& path : kForwardPaths) {
        const ChildResult result =
            RunChild(ConvertCommand(With({"odd.png", "out.png", "--width", "64"}, path.options)),
                     folder_.Path());
        EXPECT_EQ(result.status, 0) << path.name << ": " << result.err;
        EXPECT_NE(result.err.find("odd.png: a 64 x 56 image looks like a shape that is not 4:3"),
                  std::string::npos)
            << path.name << ": " << result.err;
    }
    // A cut JPEG panorama on the way back, and a cut JPEG in another layout.
    WriteCutJpeg(128, 64, folder_ / "cut-pano.jpg");
    WriteCutJpeg(16, 96, folder_ / "cut-c1x6.jpg");
    std::vector<std::pair<std::string, std::vector<std::string>>> runs;
    for (const Path& path : kBackPaths) {
        runs.push_back({path.name, With({"cut-pano.jpg", "out.png"}, path.options)});
    }
    runs.push_back({"c1x6", {"cut-c1x6.jpg", "out.png", "--layout", "c1x6", "--width", "64"}});
    runs.push_back(
        {"c1x6, 16 bits", {"cut-c1x6.jpg", "out.png", "--layout", "auto", "--depth", "16"}});
    for (const auto& [name, args] : runs) {
        const ChildResult result = RunChild(ConvertCommand(args), folder_.Path());
        EXPECT_EQ(result.status, 0) << name << ": " << result.err;
        EXPECT_NE(result.err.find(": the JPEG data ends early"), std::string::npos)
            << name << ": " << result.err;
    }
}

TEST_F(ConversionPaths, ABatchTimesEachFileUnderItsNameOnEveryPath) {
    std::vector<std::pair<std::string, std::vector<std::string>>> runs;
    for (const Path& path : kForwardPaths) {
        runs.push_back(
            {path.name, With({"cross.png", "second.png", "--width", "64"}, path.options)});
    }
    runs.push_back({"auto layout", {"cross.png", "second.png", "--layout", "auto"}});
    for (const Path& path : kBackPaths) {
        runs.push_back(
            {std::string("back, ") + path.name, With({"pano.png", "pano2.png"}, path.options)});
    }
    for (const auto& [name, args] : runs) {
        ScratchDir out;
        const ChildResult result = RunChild(
            ConvertCommand(With({"--out-dir", out.Path(), "--time"}, args)), folder_.Path());
        EXPECT_EQ(result.status, 0) << name << ": " << result.err;
        for (const std::string& input : {args[0], args[1]}) {
            EXPECT_NE(result.err.find(input + ": load "), std::string::npos)
                << name << ": " << result.err;
        }
        EXPECT_EQ(result.err.find("\nload "), std::string::npos) << name;
        EXPECT_NE(result.err.rfind("load ", 0), 0u) << name;
    }
}

// A run under strace. A sanitizer build's leak check cannot work under ptrace,
// so it is off there (the same runs are leak-checked untraced elsewhere).
ChildResult RunTraced(const std::vector<std::string>& argv, const std::string& folder) {
    ChildProcess child(
        argv, folder,
        {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    std::optional<ChildResult> result = child.Wait(120000);
    EXPECT_TRUE(result.has_value()) << "the converter did not finish";
    return result.value_or(ChildResult{});
}

// Debian's strace, where ./test installs it.
constexpr const char* kStrace = "/usr/bin/strace";

// How often the process opened name, from an strace log of its open calls.
int OpensOf(const std::string& log, const std::string& name) {
    int opens = 0;
    const std::string quoted = "\"" + name + "\"";
    for (size_t at = log.find(quoted); at != std::string::npos; at = log.find(quoted, at + 1)) {
        ++opens;
    }
    return opens;
}

TEST_F(ConversionPaths, EachInputFileIsOpenedOnce) {
    if (access(kStrace, X_OK) != 0) {
        C2L_MISSING_PART("strace");
    }
    for (const char* face : {"right", "left", "up", "down", "front", "back"}) {
        WritePng(*TPixmap::Create(16, 16, PIXEL_RGB888, kRowAlignment),
                 folder_ / (std::string("face-") + face + ".png"));
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> runs;
    for (const Path& path : kForwardPaths) {
        runs.push_back({path.name, With({"cross.png", "out.png", "--width", "64"}, path.options)});
    }
    runs.push_back({"auto layout", {"cross.png", "out.png", "--layout", "auto"}});
    for (const Path& path : kBackPaths) {
        runs.push_back(
            {std::string("back, ") + path.name, With({"pano.png", "out.png"}, path.options)});
    }
    runs.push_back(
        {"six faces", {"face-{face}.png", "out.png", "--layout", "auto", "--width", "64"}});
    runs.push_back({"six faces, 16 bits",
                    {"face-{face}.png", "out.png", "--layout", "faces", "--depth", "16"}});
    for (const auto& [name, args] : runs) {
        std::vector<std::string> argv = {
            kStrace, "-f", "-e", "trace=open,openat", "-o", folder_ / "opens.log"};
        const std::vector<std::string> convert = ConvertCommand(args);
        argv.insert(argv.end(), convert.begin(), convert.end());
        const ChildResult result = RunTraced(argv, folder_.Path());
        ASSERT_EQ(result.status, 0) << name << ": " << result.err;
        const std::string log = ReadText(folder_ / "opens.log");
        const bool six = args[0].find("{face}") != std::string::npos;
        for (const char* face : {"right", "left", "up", "down", "front", "back"}) {
            const std::string file = six ? std::string("face-") + face + ".png" : args[0];
            EXPECT_EQ(OpensOf(log, file), 1) << name << ": " << file;
            if (!six) {
                break;
            }
        }
    }
}

// A folder that cannot take OUTPUT (or a batch's files) is refused before
// INPUT is opened, so no decode or pass is spent on a save that cannot happen.
TEST_F(ConversionPaths, AnUnusableOutputFolderIsRefusedBeforeInputIsOpened) {
    if (access(kStrace, X_OK) != 0) {
        C2L_MISSING_PART("strace");
    }
    WriteFile(folder_ / "a-file", "not a folder");
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const Case cases[] = {
        {{"cross.png", "missing/out.png"}, "missing/out.png: the folder missing does not exist"},
        {{"cross.png", "a-file/out.png"}, "a-file/out.png: a-file is not a folder"},
        {{"--to", "faces", "cross.png", "missing/{face}.png"},
         "missing/{face}.png: the folder missing does not exist"},
        {{"--out-dir", "missing/deeper", "cross.png", "second.png"},
         "the folder missing/deeper does not exist"},
        {{"--out-dir", "a-file", "cross.png"}, "a-file is not a folder"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {
            kStrace, "-f", "-e", "trace=open,openat", "-o", folder_ / "opens.log"};
        const std::vector<std::string> convert = ConvertCommand(c.args);
        argv.insert(argv.end(), convert.begin(), convert.end());
        const ChildResult result = RunTraced(argv, folder_.Path());
        EXPECT_EQ(result.status, 2) << c.line << ": " << result.err;
        EXPECT_EQ(result.err, "cube2latlon-convert: " + c.line + "\n");
        EXPECT_EQ(OpensOf(ReadText(folder_ / "opens.log"), "cross.png"), 0) << c.line;
    }
}

// In a container (made up here through C2L_CGROUP_ROOT) a source larger than
// half of what it grants is refused with one line instead of being decoded
// until the system kills the process.
TEST_F(ConversionPaths, ASourceBeyondTheContainersMemoryIsRefusedWithOneLine) {
    ScratchDir root;
    std::filesystem::create_directories(root / "proc/self");
    std::filesystem::create_directories(root / "sys/fs/cgroup/box");
    WriteFile(root / "proc/self/cgroup", "0::/box\n");
    WriteFile(root / "sys/fs/cgroup/box/memory.max", "67108864\n");  // 64 MiB
    // 4096 x 3072 RGB: 36 MiB of pixels, beyond the 32 MiB half of 64 MiB.
    WritePng(*TPixmap::Create(4096, 3072, PIXEL_RGB888, kRowAlignment), folder_ / "big.png", 9);
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--depth", "16"}}) {
        ChildProcess child(ConvertCommand(With({"big.png", "out.png"}, options)), folder_.Path(),
                           {{"DISPLAY", ""}, {"C2L_CGROUP_ROOT", root.Path()}});
        const std::optional<ChildResult> result = child.Wait(120000);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->status, 1) << result->err;
        EXPECT_NE(result->err.find("big.png: image too large"), std::string::npos) << result->err;
        EXPECT_NE(result->err.find("this container grants"), std::string::npos) << result->err;
        EXPECT_EQ(std::count(result->err.begin(), result->err.end(), '\n'), 1) << result->err;
    }
    // Without the container the same source converts.
    EXPECT_EQ(
        RunChild(ConvertCommand({"big.png", "out.png", "--width", "64"}), folder_.Path()).status,
        0);
}

// The result is checked the same way, before the source is even read (here it
// does not exist): a panorama, a view or a cube map beyond what an image may
// take is one line and status 2; the largest sizes the options allow fit a
// machine's limit in RGB but not in floats.
TEST_F(ConversionPaths, AResultBeyondTheMemoryIsRefusedBeforeReading) {
    ScratchDir root;
    std::filesystem::create_directories(root / "proc/self");
    std::filesystem::create_directories(root / "sys/fs/cgroup/box");
    WriteFile(root / "proc/self/cgroup", "0::/box\n");
    WriteFile(root / "sys/fs/cgroup/box/memory.max", "67108864\n");  // 64 MiB: 32 MiB an image
    const struct {
        std::vector<std::string> args;
        bool in_container;
        const char* line;
    } cases[] = {
        {{"missing.png", "out.png", "--width", "8192"},
         true,
         "cube2latlon-convert: out.png: too large to make (8192 x 4096; the limit is 65536 "
         "pixels a side and 32 MiB of pixels, half the 64 MiB this container grants)\n"},
        {{"--to", "flat", "missing.png", "view.png", "--width", "4096", "--height", "4096"},
         true,
         "cube2latlon-convert: view.png: too large to make (4096 x 4096;"},
        {{"--to", "c6x1", "pano.png", "strip.png", "--face-size", "2048"},
         true,
         "cube2latlon-convert: strip.png: too large to make (12288 x 2048;"},
        {{"missing.png", "out.exr", "--width", "32768"},
         false,
         "cube2latlon-convert: out.exr: too large to make (32768 x 16384;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
        std::map<std::string, std::string> environment = {{"DISPLAY", ""}};
        if (c.in_container) {
            environment["C2L_CGROUP_ROOT"] = root.Path();
        }
        ChildProcess child(ConvertCommand(c.args), folder_.Path(), environment);
        const std::optional<ChildResult> result = child.Wait(120000);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->status, 2) << result->err;
        EXPECT_EQ(result->err.rfind(c.line, 0), 0u) << result->err;
        EXPECT_EQ(std::count(result->err.begin(), result->err.end(), '\n'), 1) << result->err;
    }
    // Outside the container a face of 2048 is no trouble.
    EXPECT_EQ(RunChild(ConvertCommand({"--to", "c6x1", "pano.png", "strip.png", "--face-size",
                                       "2048", "--filter", "nearest"}),
                       folder_.Path())
                  .status,
              0);
}

}  // namespace
