// The real cube2latlon executable without a display: it converts, saves and
// prints the conversion time; bad sources are refused with one clear line (a
// missing one with the folder searched); arguments are noted and ignored.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/cpu_path.h"
#include "base/exit_status.h"
#include "image/loader.h"
#include "tests/support/child_process.h"
#include "tests/support/cross_fixtures.h"

namespace {

// Each test runs a copy of the program with `DISPLAY` and `WAYLAND_DISPLAY` set empty, from a
// second scratch folder, and checks its exit status, exact stdout and stderr, and the files left
// behind. `SetUp` gives each test a fresh `folder_` holding the copy, and `Run` launches it with
// `elsewhere_` as the working directory. `ExpectPanoramaOf` then compares `folder_/latlon.png`
// pixel by pixel with the panorama the test library computes from the same source. Tests that
// expect a refusal first write a known `latlon.png`, then check it is still unchanged afterwards.
const std::map<std::string, std::string> kNoDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};

// The first line of stderr of every run without a display.
constexpr const char* kNoDisplayNote =
    "cube2latlon: no display available (X11: The DISPLAY environment variable is missing); "
    "converting without a window\n";

class HeadlessRun : public ::testing::Test {
  protected:
    // Loaders are installed before any `LoadPixmapFromUrl` call in `ExpectPanoramaOf`, and
    // `program_` is set from the copy placed for this test.
    void SetUp() override {
        InstallPixmapLoaders();
        program_ = InstallProgramCopy(folder_, C2L_PROGRAM_PATH);
    }

    // Runs the copy from another directory, as a user starting it by path would.
    ChildResult Run(const std::vector<std::string>& args = {},
                    const std::map<std::string, std::string>& env = {}) {
        // The child's argument list begins with the copy's own path, followed by any test
        // arguments.
        std::vector<std::string> argv = {program_};
        argv.insert(argv.end(), args.begin(), args.end());
        // `std::map::insert` never overwrites an existing key, so `env` can add variables such as
        // `CUBE2LATLON_CPU` but cannot restore a display.
        std::map<std::string, std::string> run_env = kNoDisplay;
        run_env.insert(env.begin(), env.end());
        ChildProcess child(argv, elsewhere_.Path(), run_env);
        std::optional<ChildResult> result = child.Wait(120000);
        // On timeout the failure is recorded and a default `ChildResult` is returned, so the
        // caller's later checks fail instead of crashing.
        EXPECT_TRUE(result.has_value()) << "program did not finish";
        return result.value_or(ChildResult{});
    }

    // `ASSERT` here only returns from this helper; a `FirstDifference` of -1 means the two pixmaps
    // match everywhere.
    void ExpectPanoramaOf(const std::string& source_path) {
        PixmapRef source = LoadPixmapFromUrl(source_path);
        ASSERT_TRUE(source);
        PixmapRef written = LoadPixmapFromUrl(folder_ / "latlon.png");
        ASSERT_TRUE(written) << "latlon.png missing or unreadable";
        // The output must be RGB888 even when the source was grey or had alpha.
        ASSERT_EQ(written->format, PIXEL_RGB888);
        EXPECT_EQ(FirstDifference(*written, *ExpectedPanorama(*source)), -1);
    }

    ScratchDir folder_;
    ScratchDir elsewhere_;
    std::string program_;
};

TEST_F(HeadlessRun, ConvertsPngCrossBesideTheProgram) {
    WritePng(*MakeTestCross(64), folder_ / "cubemap1.png");
    const ChildResult result = Run();
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, kNoDisplayNote);
    // The conversion time, alone on stdout.
    EXPECT_TRUE(!result.out.empty() &&
                result.out.find_first_not_of("0123456789\n") == std::string::npos)
        << result.out;
    // Nothing may be written in the working directory; the output belongs beside the program.
    EXPECT_FALSE(PathExists(elsewhere_ / "latlon.png"));
    ExpectPanoramaOf(folder_ / "cubemap1.png");
}

// CUBE2LATLON_CPU: each path the processor runs makes the same panorama; a value
// naming no path, or a path it cannot run, is one line and the failure status,
// before the display is tried or anything is read or written.
TEST_F(HeadlessRun, CpuPathSwitch) {
    WritePng(*MakeTestCross(64), folder_ / "cubemap1.png");
    // Paths this processor cannot run are skipped with a printed note and are tested below as
    // refusals instead.
    for (const CpuPath path :
         {CpuPath::kScalar, CpuPath::kAvx2, CpuPath::kAvx512, CpuPath::kNeon, CpuPath::kSve}) {
        if (!ProcessorRunsCpuPath(path)) {
            std::printf("note: this processor cannot run the %s path\n", CpuPathName(path));
            continue;
        }
        // Removing the previous output ensures each path's panorama is freshly written, not left
        // over from the path before.
        std::filesystem::remove(folder_ / "latlon.png");
        const ChildResult result = Run({}, {{"CUBE2LATLON_CPU", CpuPathName(path)}});
        EXPECT_EQ(result.status, 0) << CpuPathName(path) << ": " << result.err;
        ExpectPanoramaOf(folder_ / "cubemap1.png");
    }
    // This known content proves that refused runs write nothing.
    WriteFile(folder_ / "latlon.png", "an earlier panorama");
    // An unknown name, a wrong case and a trailing space must all be refused, since the value must
    // match a path name exactly.
    std::vector<std::string> refused = {"avx1", "AVX2", "scalar "};
    for (const CpuPath path : {CpuPath::kAvx2, CpuPath::kAvx512, CpuPath::kNeon, CpuPath::kSve}) {
        if (!ProcessorRunsCpuPath(path)) {
            refused.push_back(CpuPathName(path));
        }
    }
    for (const std::string& value : refused) {
        const ChildResult result = Run({}, {{"CUBE2LATLON_CPU", value}});
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.status, kStatusUncaughtError) << value;
        EXPECT_EQ(result.out, "");
        // `rfind(x, 0) == 0` is a starts-with test, so stderr must begin with the refusal and
        // carry no display note before it.
        EXPECT_EQ(result.err.rfind("cube2latlon: CUBE2LATLON_CPU=" + value, 0), 0u) << result.err;
        // Exactly one newline means the refusal is the whole of stderr.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(ReadText(folder_ / "latlon.png"), "an earlier panorama");
    }
}

TEST_F(HeadlessRun, FolderNamedWithABackslashIsTheProgramsFolder) {
    // On Linux "odd\\name" is one folder; "odd/name" beside it must stay untouched.
    const std::string odd = folder_ / "odd\\name";
    std::filesystem::create_directories(odd);
    std::filesystem::create_directories(folder_ / "odd/name");
    // The copy is placed inside the backslash folder, so that folder, and not `odd/name`, is the
    // program's own folder.
    const std::string program = odd + "/" + std::filesystem::path(program_).filename().string();
    std::filesystem::copy_file(program_, program);
    WritePng(*MakeTestCross(64), odd + "/cubemap1.png");
    // `Run` is bypassed because it always starts `program_`; the display is still hidden through
    // `kNoDisplay`.
    ChildProcess child({program}, elsewhere_.Path(), kNoDisplay);
    const std::optional<ChildResult> result = child.Wait(120000);
    ASSERT_TRUE(result.has_value()) << "program did not finish";
    EXPECT_TRUE(result->exited);
    EXPECT_EQ(result->status, 0) << result->err;
    EXPECT_TRUE(PathExists(odd + "/latlon.png"));
    EXPECT_FALSE(PathExists(folder_ / "odd/name/latlon.png"));
    EXPECT_FALSE(PathExists(elsewhere_ / "latlon.png"));
}

TEST_F(HeadlessRun, ConvertsJpegDataNamedPngAndGreyAndAlphaSources) {
    struct Case {
        const char* what;
        int format;
        bool jpeg;
    };
    const Case cases[] = {{"JPEG colour", PIXEL_RGB888, true},
                          {"JPEG grey", PIXEL_GREY8, true},
                          {"PNG grey", PIXEL_GREY8, false},
                          {"PNG with alpha", PIXEL_RGBA8888, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PixmapRef cross = MakeTestCross(33, c.format);
        if (c.jpeg) {
            // JPEG data is deliberately written under a `.png` name, so the program must recognise
            // the format by content.
            WriteJpeg(*cross, folder_ / "cubemap1.png");
        } else {
            WritePng(*cross, folder_ / "cubemap1.png");
        }
        // `ASSERT` stops the loop at the first case that fails to convert.
        ASSERT_EQ(Run().status, 0);
        ExpectPanoramaOf(folder_ / "cubemap1.png");
    }
}

TEST_F(HeadlessRun, RefusesBadSourcesAndKeepsTheOldPanorama) {
    // The expected refusal below names face size 64 and 192 rows for this 256-wide, 100-row image.
    PixmapRef short_cross = TPixmap::Create(256, 100, PIXEL_RGB888, 4);
    std::memset(short_cross->pixels, 0x40, short_cross->capacity);
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;  // writes the source at the path
        std::string reason;                            // the whole refusal after "cubemap1.png: "
    };
    // For the missing case `make` writes nothing; the reported folder is the canonical path of
    // `folder_`, with symlinks resolved.
    const Case cases[] = {
        {"missing", [](const std::string&) {},
         "cannot open (No such file or directory); looked in " +
             std::filesystem::canonical(folder_.Path()).string()},
        {"empty", [](const std::string& p) { WriteFile(p, ""); },
         "not a PNG or JPEG image (the file is empty)"},
        {"text", [](const std::string& p) { WriteFile(p, "hello, panorama\n"); },
         "not a PNG or JPEG image"},
        {"directory", [](const std::string& p) { mkdir(p.c_str(), 0755); },
         "is a directory, not an image file"},
        {"too short", [&](const std::string& p) { WritePng(*short_cross, p); },
         "a 256 x 100 image is too short for a cube cross (face size 64 needs at least 192 "
         "rows)"},
        {"truncated PNG",
         [](const std::string& p) {
             // Keeping only the first half of a valid PNG gives data that ends early.
             WritePng(*MakeTestCross(16), p);
             const std::string bytes = ReadText(p);
             WriteFile(p, bytes.substr(0, bytes.size() / 2));
         },
         "damaged PNG data (the file ends early)"},
    };
    const std::string old_panorama = "an earlier panorama";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = folder_ / "cubemap1.png";
        // `remove_all` clears whatever the previous case left, including the directory.
        std::filesystem::remove_all(source);
        c.make(source);
        // The old panorama is rewritten for every case, so each case proves on its own that
        // nothing was overwritten.
        WriteFile(folder_ / "latlon.png", old_panorama);
        const ChildResult result = Run();
        // The exact status and the whole of stderr: anything more (a sanitizer's
        // report, a second message) fails.
        EXPECT_TRUE(result.exited);
        // Status 1 marks a refused source, as distinct from 2 for a failed write and
        // `kStatusUncaughtError` for a bad `CUBE2LATLON_CPU`.
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  std::string(kNoDisplayNote) + "cube2latlon: cubemap1.png: " + c.reason + "\n");
        EXPECT_EQ(ReadText(folder_ / "latlon.png"), old_panorama);
    }
}

TEST_F(HeadlessRun, MissingCrossNamesTheFolderSearched) {
    // The cross sits in the folder the program was started from, not beside it.
    WritePng(*MakeTestCross(16), elsewhere_ / "cubemap1.png");
    const ChildResult result = Run();
    EXPECT_EQ(result.status, 1);
    // The message must name the canonical program folder, not the working directory.
    const std::string folder = std::filesystem::canonical(folder_.Path()).string();
    EXPECT_NE(result.err.find("cube2latlon: cubemap1.png: cannot open (No such file or "
                              "directory); looked in " +
                              folder + "\n"),
              std::string::npos)
        << result.err;
}

TEST_F(HeadlessRun, ArgumentsAreNotedAndTheCrossBesideTheProgramIsConverted) {
    const std::string note =
        "cube2latlon: takes no arguments and converts cubemap1.png in its own folder; "
        "cube2latlon-convert converts any file\n";
    WritePng(*MakeTestCross(16), folder_ / "cubemap1.png");
    WritePng(*MakeTestCross(8), elsewhere_ / "other.png");
    struct Case {
        std::vector<std::string> args;
        bool usage;
    };
    // `other.png` in the working directory is not converted; only `--help` and `-h` make the usage
    // text lead stderr.
    const Case cases[] = {{{"other.png"}, false}, {{"--help"}, true}, {{"-x", "-h"}, true}};
    for (const Case& c : cases) {
        // Each case is labelled by its last argument.
        SCOPED_TRACE(c.args.back());
        std::filesystem::remove(folder_ / "latlon.png");
        const ChildResult result = Run(c.args);
        EXPECT_EQ(result.status, 0) << result.err;
        const size_t at = result.err.find(note);
        EXPECT_NE(at, std::string::npos) << result.err;
        // Searching again from `at + 1` checks that the note appears only once.
        EXPECT_EQ(result.err.find(note, at + 1), std::string::npos) << "once: " << result.err;
        EXPECT_EQ(result.err.rfind("Usage: cube2latlon\n", 0) == 0, c.usage) << result.err;
        EXPECT_EQ(result.out.find_first_not_of("0123456789\n"), std::string::npos) << result.out;
        ExpectPanoramaOf(folder_ / "cubemap1.png");
    }
    // A run with no arguments must not mention arguments at all.
    EXPECT_EQ(Run().err.find("arguments"), std::string::npos) << "no note without arguments";
}

TEST_F(HeadlessRun, UnwritableOutputIsReportedWithTheWriteStatus) {
    WritePng(*MakeTestCross(16), folder_ / "cubemap1.png");
    // Because `latlon.png` is a directory, saving fails after a successful conversion.
    mkdir((folder_ / "latlon.png").c_str(), 0755);  // a directory occupies the name
    const ChildResult result = Run();
    EXPECT_TRUE(result.exited);
    // Status 2 separates a write failure from a refused source.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, std::string(kNoDisplayNote) +
                              "cube2latlon: could not write latlon.png (Is a directory)\n");
}

}  // namespace
