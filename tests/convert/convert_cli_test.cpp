// The real cube2latlon-convert executable: the same file as cube2latlon at width
// 2048, other widths pixel for pixel against the sampler, pipes on standard input
// and output, devices and FIFOs as OUTPUT, every refusal with its line and status
// (OUTPUT the same file as INPUT, a terminal on a real pseudo-terminal), and
// OUTPUT kept intact whenever the conversion or the save fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/cpu_path.h"
#include "convert/convert_help.h"
#include "image/loader.h"
#include "projection/cross_sampler.h"
#include "tests/convert/converter_refusal.h"
#include "tests/support/child_process.h"
#include "tests/support/cross_fixtures.h"
#include "tests/support/terminal_run.h"

namespace {

// Each child gets DISPLAY and WAYLAND_DISPLAY set to empty strings, so no run can reach a display
// server; cube2latlon then takes its windowless path, whose first stderr line the warning test
// checks word for word.
const std::map<std::string, std::string> kNoDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
// The usage the converter states, as its help text has it.
const std::string kUsageLine = UsageLine();

// Waits up to 300000 ms. A child still running after that is a test failure, and the function
// returns a default ChildResult, so the caller's checks on status and streams run against empty
// values instead of reading an empty optional.
ChildResult Finish(ChildProcess& child) {
    std::optional<ChildResult> result = child.Wait(300000);
    EXPECT_TRUE(result.has_value()) << "program did not finish";
    return result.value_or(ChildResult{});
}

// Runs the converter with args in folder (standard input is /dev/null).
ChildResult Convert(const std::vector<std::string>& args, const std::string& folder) {
    // The converter's path becomes argv[0] and the test's arguments follow in their given order,
    // so option placement is exactly what each case wrote.
    std::vector<std::string> argv = {C2L_CONVERT_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child(argv, folder, kNoDisplay);
    return Finish(child);
}

// Runs a shell command line in folder, with $C naming the converter, so its
// standard input and output can be real pipes.
ChildResult Shell(const std::string& script, const std::string& folder) {
    // With sh -c, "sh" becomes $0 and the converter path becomes $1. The script first copies $1
    // into C, so every case can write "$C" whatever the build path holds.
    ChildProcess child({"/bin/sh", "-c", "C=\"$1\"; " + script, "sh", C2L_CONVERT_PATH}, folder,
                       kNoDisplay);
    return Finish(child);
}

// The panorama of width W that the sampler defines for source.
PixmapRef ExpectedPanoramaOfWidth(const TPixmap& source, int width) {
    // The height is width / 2 by integer division; every width the tests pass is even, so the
    // panorama is exactly two to one.
    PixmapRef panorama = TPixmap::Create(width, width / 2, PIXEL_RGB888, 4);
    // A horizontal cross is four faces across, so the face size is a quarter of the source width.
    // For example, a 200-pixel-wide cross gives face size 50.
    const int face_size = source.width / 4;
    for (int y = 0; y < width / 2; ++y) {
        for (int x = 0; x < width; ++x) {
            // CrossSample maps each destination pixel to one source pixel. The value goes to
            // PanoramaColumn(x, width) rather than to x, so the reference uses the same column
            // placement the converter's sampler uses.
            const CrossSampleResult sample = CrossSample(x, y, face_size, width);
            WritePixel(*panorama, PanoramaColumn(x, width), y,
                       ReadPixel(source, sample.sx, sample.sy));
        }
    }
    return panorama;
}

// Runs the converter in folder on a new pseudo-terminal (tests/support/terminal_run.h).
TerminalRun ConvertOnATerminal(const std::vector<std::string>& args, const std::string& folder) {
    std::vector<std::string> argv = {C2L_CONVERT_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    // RunOnATerminal puts any trouble setting up the pseudo-terminal into failure. Requiring it
    // empty means a wrong status or text can only come from the converter itself.
    const TerminalRun run = RunOnATerminal(argv, folder);
    EXPECT_EQ(run.failure, "");
    return run;
}

// Fixture for the converter tests: one scratch folder per test, with the pixmap loaders installed
// before any image is read or written.
class ConvertCli : public ::testing::Test {
  protected:
    // SetUp runs before every test, so each test can call LoadPixmapFromUrl and the Write helpers
    // with the loaders in place.
    void SetUp() override { InstallPixmapLoaders(); }

    // Checks that path holds a W x W/2 RGB panorama equal to the sampler's for source_path.
    void ExpectPanorama(const std::string& path, const std::string& source_path, int width) {
        // A failed ASSERT inside this void helper returns from the helper only; the calling test
        // keeps running its remaining cases, with the failure recorded.
        PixmapRef source = LoadPixmapFromUrl(source_path);
        ASSERT_TRUE(source);
        PixmapRef written = LoadPixmapFromUrl(path);
        ASSERT_TRUE(written) << path << " missing or unreadable";
        // The written file must be RGB888 even when the source was grey or had alpha, so grey and
        // RGBA crosses are also checked for the conversion of format.
        ASSERT_EQ(written->format, PIXEL_RGB888);
        ASSERT_EQ(written->width, width);
        ASSERT_EQ(written->height, width / 2);
        EXPECT_EQ(FirstDifference(*written, *ExpectedPanoramaOfWidth(*source, width)), -1);
    }

    // Working folder of each test; the converter runs with it as current directory, so relative
    // names in arguments land here.
    ScratchDir folder_;
};

// For each case, cube2latlon runs without a display and writes latlon.png beside its own copy. The
// converter then runs on that same source, and its file must match cube2latlon's byte for byte.
TEST_F(ConvertCli, Width2048WritesTheFileCube2latlonWrites) {
    struct Case {
        const char* what;
        int face_size;
        int format;
        bool jpeg;
        std::vector<std::string> options;
    };
    // The cases vary face size, pixel format and container. The last case spells out the four
    // options that --exact stands for, so the short and the long form must give one file.
    const Case cases[] = {
        {"PNG colour, --exact --width 2048",
         50,
         PIXEL_RGB888,
         false,
         {"--exact", "--width", "2048"}},
        {"PNG with alpha, --exact alone", 37, PIXEL_RGBA8888, false, {"--exact"}},
        {"JPEG grey, --width=2048 before the names",
         33,
         PIXEL_GREY8,
         true,
         {"--width=2048", "--exact"}},
        {"PNG colour, the options --exact stands for",
         50,
         PIXEL_RGB888,
         false,
         {"--layout", "hcross", "--geometry", "exact", "--filter", "nearest", "--compression",
          "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh program folder, so no case can compare against a latlon.png left
        // by an earlier one.
        ScratchDir program_folder;
        const std::string program = InstallProgramCopy(program_folder, C2L_PROGRAM_PATH);
        PixmapRef cross = MakeTestCross(c.face_size, c.format);
        const std::string source = program_folder / "cubemap1.png";
        if (c.jpeg) {
            WriteJpeg(*cross, source);
        } else {
            WritePng(*cross, source);
        }
        ChildProcess windowless({program}, folder_.Path(), kNoDisplay);
        // Without cube2latlon's file there is nothing to compare, so a failure here ends the test.
        ASSERT_EQ(Finish(windowless).status, 0);

        std::vector<std::string> args = c.options;
        // The two names go in at index 0, or at index 1 for the JPEG case. That puts
        // "--width=2048" before the names and "--exact" after them, so options are accepted on
        // both sides.
        args.insert(args.begin() + (c.jpeg ? 1 : 0), {source, folder_ / "converted.png"});
        const ChildResult result = Convert(args, folder_.Path());
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0) << result.err;
        // A conversion between named files is silent on both streams.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        const std::string expected = ReadText(program_folder / "latlon.png");
        ASSERT_FALSE(expected.empty());
        // The comparison sits inside EXPECT_TRUE so that a mismatch does not print megabytes of
        // PNG bytes.
        EXPECT_TRUE(ReadText(folder_ / "converted.png") == expected)
            << "the converter's file differs from cube2latlon's";
    }
}

TEST_F(ConvertCli, OtherWidthsFollowTheSamplerPixelForPixel) {
    struct Case {
        int width;
        int face_size;
        int format;
    };
    // 100 ends its rows inside a block of pixels sampled together; 2 is the
    // smallest panorama, one row.
    const Case cases[] = {{512, 50, PIXEL_RGB888},
                          {100, 37, PIXEL_GREY8},
                          {2, 16, PIXEL_RGB888},
                          {4098, 9, PIXEL_RGBA8888},
                          {64, 1, PIXEL_RGB888}};
    // Every case overwrites the same cross.png and pano.png, so each check reads only the current
    // case's files.
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width));
        const std::string source = folder_ / "cross.png";
        WritePng(*MakeTestCross(c.face_size, c.format), source);
        // --exact gives the hcross layout, exact geometry, nearest filtering and level 0, so the
        // sampler's own output is the exact reference for every width.
        const ChildResult result = Convert(
            {source, "pano.png", "--exact", "--width", std::to_string(c.width)}, folder_.Path());
        EXPECT_EQ(result.status, 0) << result.err;
        ExpectPanorama(folder_ / "pano.png", source, c.width);
    }
}

// Checks "-" as INPUT and as OUTPUT, through pipes and through redirected files, against
// conversions between named files.
TEST_F(ConvertCli, ReadsStandardInputAndWritesStandardOutput) {
    PixmapRef cross = MakeTestCross(24);
    WritePng(*cross, folder_ / "cross.png");
    WriteJpeg(*cross, folder_ / "cross.jpg");

    // Pipes both ways: the same bytes as a conversion between files.
    for (const char* input : {"cross.png", "cross.jpg"}) {
        SCOPED_TRACE(input);
        // by-name.png is the reference; the piped run below must produce the same bytes.
        ASSERT_EQ(
            Convert({input, "by-name.png", "--width", "512", "--exact"}, folder_.Path()).status, 0);
        // The converter's own status goes through a file: a pipeline's is the last command's.
        const ChildResult piped =
            Shell(std::string("cat ") + input +
                      " | { \"$C\" - - --width 512 --exact; echo $? > status; }"
                      " | cat > piped.png; exit $(cat status)",
                  folder_.Path());
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(piped.err, "");
        // Byte equality shows that reading from a pipe and writing to one change nothing in the
        // PNG stream.
        EXPECT_TRUE(ReadText(folder_ / "piped.png") == ReadText(folder_ / "by-name.png"));
        // For the JPEG input the reference is decoded from the same cross.jpg, so JPEG loss cannot
        // cause a mismatch.
        ExpectPanorama(folder_ / "piped.png", folder_ / input, 512);
    }

    // A file's worth of standard input to a named OUTPUT, and a named INPUT to
    // standard output redirected into a file.
    ChildResult result =
        Shell("\"$C\" - from-stdin.png --width 100 --exact < cross.jpg", folder_.Path());
    // Here standard input is a redirected regular file rather than a pipe.
    EXPECT_EQ(result.status, 0) << result.err;
    ExpectPanorama(folder_ / "from-stdin.png", folder_ / "cross.jpg", 100);
    // Standard output redirected to a file; the PNG must still be complete and decodable.
    result = Shell("\"$C\" cross.png - --width 100 --exact > to-stdout.png", folder_.Path());
    EXPECT_EQ(result.status, 0) << result.err;
    ExpectPanorama(folder_ / "to-stdout.png", folder_ / "cross.png", 100);
}

TEST_F(ConvertCli, StandardStreamFailuresAreReported) {
    WritePng(*MakeTestCross(8), folder_ / "cross.png");
    struct Case {
        const char* what;
        const char* script;
        int status;
        const char* line;
    };
    // Input trouble gives status 1 and output trouble gives status 2. "<&-" and ">&-" close the
    // descriptor outright, and /dev/full makes every write fail with ENOSPC.
    const Case cases[] = {
        {"empty standard input", "\"$C\" - out.png < /dev/null", 1,
         "cube2latlon-convert: standard input: not a PNG, JPEG, Radiance HDR"},
        {"text on standard input", "echo 'no image here' | \"$C\" - out.png", 1,
         "cube2latlon-convert: standard input: not a PNG, JPEG, Radiance HDR"},
        {"closed standard input", "\"$C\" - out.png <&-", 1,
         "cube2latlon-convert: standard input: cannot read"},
        {"full standard output", "\"$C\" cross.png - > /dev/full", 2,
         "cube2latlon-convert: could not write standard output (No space left on device)"},
        {"closed standard output", "\"$C\" cross.png - >&-", 2,
         "cube2latlon-convert: could not write standard output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The expected line is passed without its "cube2latlon-convert: " prefix. The last
        // argument is false because stream failures are not command-line mistakes and so carry no
        // pointer to the help.
        ExpectOneLineRefusal(
            Shell(c.script, folder_.Path()), c.status,
            std::string(c.line).substr(std::string("cube2latlon-convert: ").size()), false);
        // No failed run leaves an out.png behind, whether the failure was in reading or in
        // writing.
        EXPECT_FALSE(PathExists(folder_ / "out.png"));
    }
}

TEST_F(ConvertCli, RefusesWithOneLineAStatusAndTheOldOutputUntouched) {
    // A 256 x 100 image filled with 0x40. Its face size would be 256 / 4 = 64, and the cross's
    // three rows need 192, more than 100. Its 256:100 ratio also matches no shape --from auto
    // knows, so it serves two cases.
    PixmapRef short_cross = TPixmap::Create(256, 100, PIXEL_RGB888, 4);
    std::memset(short_cross->pixels, 0x40, short_cross->capacity);
    WritePng(*MakeTestCross(8), folder_ / "cross.png");
    WritePng(*short_cross, folder_ / "short.png");
    WriteFile(folder_ / "notes.txt", "hello, panorama\n");
    // a-folder serves both as an INPUT that is a directory and as an OUTPUT that is a directory.
    mkdir((folder_ / "a-folder").c_str(), 0755);
    WriteFile(folder_ / "locked.png", "a locked panorama");
    chmod((folder_ / "locked.png").c_str(), 0444);

    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string line;  // the first line of stderr starts with this
    };
    // Numbers are quoted in this message only when they do not parse as numbers: "511" appears
    // bare, "-2" and "2k" in quotes.
    const std::string width_line =
        "cube2latlon-convert: --width needs an even number from 2 to 32768, not ";
    // Status 1 is for sources, 64 for command-line mistakes and 2 for OUTPUT that cannot be
    // written.
    const Case cases[] = {
        {"missing input",
         {"missing.png", "out.png"},
         1,
         "cube2latlon-convert: missing.png: cannot open (No such file or directory)"},
        {"text file",
         {"notes.txt", "out.png"},
         1,
         "cube2latlon-convert: notes.txt: not a PNG, JPEG, Radiance HDR"},
        {"folder as input",
         {"a-folder", "out.png"},
         1,
         "cube2latlon-convert: a-folder: is a directory, not an image file"},
        {"too-short cross",
         {"short.png", "out.png", "--layout", "hcross"},
         1,
         "cube2latlon-convert: short.png: a 256 x 100 image is too short for a cube cross "
         "(face size 64 needs at least 192 rows)"},
        {"no layout's shape",
         {"short.png", "out.png"},
         1,
         "cube2latlon-convert: short.png: a 256 x 100 image has none of the shapes --from auto "
         "knows (2:1 equirect, 4:3 hcross, 3:4 vcross, 6:1 c6x1, 1:6 c1x6, 3:2 c3x2); name "
         "what it is with --from: equirect, a layout or a view"},
        {"odd width", {"cross.png", "out.png", "--width", "511"}, 64, width_line + "511"},
        {"width 0", {"cross.png", "out.png", "--width", "0"}, 64, width_line + "0"},
        {"width too big", {"cross.png", "out.png", "--width=32770"}, 64, width_line + "32770"},
        {"negative width", {"cross.png", "out.png", "--width", "-2"}, 64, width_line + "\"-2\""},
        {"width not a number",
         {"cross.png", "out.png", "--width", "2k"},
         64,
         width_line + "\"2k\""},
        {"width without value",
         {"cross.png", "out.png", "--width"},
         64,
         "cube2latlon-convert: --width needs a value"},
        {"compression 10",
         {"cross.png", "out.png", "--compression", "10"},
         64,
         "cube2latlon-convert: --compression needs a level from 0 to 9, not 10"},
        {"unknown option",
         {"cross.png", "out.png", "--fast"},
         64,
         "cube2latlon-convert: unknown option \"--fast\""},
        {"missing OUTPUT", {"cross.png"}, 64, "cube2latlon-convert: missing OUTPUT"},
        {"no arguments", {}, 64, "cube2latlon-convert: missing INPUT and OUTPUT"},
        {"third name",
         {"cross.png", "out.png", "more.png"},
         64,
         "cube2latlon-convert: unexpected argument \"more.png\""},
        {"output in a missing folder",
         {"cross.png", "no-such-folder/out.png"},
         2,
         "cube2latlon-convert: no-such-folder/out.png: the folder no-such-folder does not "
         "exist"},
        {"folder as output",
         {"cross.png", "a-folder"},
         2,
         "cube2latlon-convert: could not write a-folder"},
        {"read-only output",
         {"cross.png", "locked.png"},
         2,
         "cube2latlon-convert: could not write locked.png"},
    };
    // The lambda runs at once, writing out.png before the folder listing, so names_before includes
    // it and every case compares against the same set.
    const std::vector<std::string> names_before = [&] {
        WriteFile(folder_ / "out.png", "an earlier panorama");
        return NamesIn(folder_.Path());
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // out.png is reset before each case so that every case starts from the same old content.
        WriteFile(folder_ / "out.png", "an earlier panorama");
        // A mistake in the command line points at the help, in the same line.
        ExpectOneLineRefusal(Convert(c.args, folder_.Path()), c.status,
                             c.line.substr(std::string("cube2latlon-convert: ").size()),
                             c.status == 64);
        EXPECT_EQ(ReadText(folder_ / "out.png"), "an earlier panorama");
        // locked.png must survive every case, including the one that names it as OUTPUT.
        EXPECT_EQ(ReadText(folder_ / "locked.png"), "a locked panorama");
        // No case may create a file, such as a temporary, or remove one.
        EXPECT_EQ(NamesIn(folder_.Path()), names_before) << "a file appeared or went";
    }
}

TEST_F(ConvertCli, RefusesBadSourcesInCube2latlonsWords) {
    // Source 0 writes nothing, so the file is missing. Source 1 is empty, source 2 is text, and
    // source 3 is a 400 x 299 grey image whose face size 100 needs 300 rows. Source 4 is a PNG cut
    // in half.
    const std::function<void(const std::string&)> sources[] = {
        [](const std::string&) {},
        [](const std::string& p) { WriteFile(p, ""); },
        [](const std::string& p) { WriteFile(p, "hello, panorama\n"); },
        [](const std::string& p) {
            PixmapRef short_cross = TPixmap::Create(400, 299, PIXEL_GREY8, 4);
            std::memset(short_cross->pixels, 0x40, short_cross->capacity);
            WritePng(*short_cross, p);
        },
        [](const std::string& p) {
            WritePng(*MakeTestCross(16), p);
            const std::string bytes = ReadText(p);
            WriteFile(p, bytes.substr(0, bytes.size() / 2));
        },
    };
    ScratchDir program_folder;
    const std::string program = InstallProgramCopy(program_folder, C2L_PROGRAM_PATH);
    const std::string source = program_folder / "cubemap1.png";
    for (size_t i = 0; i < std::size(sources); ++i) {
        SCOPED_TRACE("source " + std::to_string(i));
        // The old source is removed first, so source 0 truly has no file and the others never
        // write over leftovers.
        std::filesystem::remove(source);
        sources[i](source);
        ChildProcess windowless({program}, program_folder.Path(), kNoDisplay);
        const ChildResult original = Finish(windowless);
        const ChildResult converted =
            Convert({"cubemap1.png", "out.png", "--exact"}, program_folder.Path());
        EXPECT_EQ(original.status, 1);
        EXPECT_EQ(converted.status, 1);
        // cube2latlon's last line (the first says it runs without a window).
        const std::string original_text = original.err.substr(0, original.err.size() - 1);
        const std::string original_line = original_text.substr(original_text.rfind('\n') + 1);
        // rfind with position 0 can only match at the start, so this is a starts-with check.
        ASSERT_EQ(original_line.rfind("cube2latlon: cubemap1.png: ", 0), 0u) << original.err;
        // 13 is the length of "cube2latlon: ", so words keeps "cubemap1.png: " and the reason.
        std::string words = original_line.substr(13);
        // Case 0 is the missing file, the only message to which cube2latlon adds the folder it
        // searched.
        if (i == 0) {
            // Only cube2latlon adds the folder it searched: the converter's
            // INPUT is a name the user gave, relative to where they are.
            const size_t folder_note = words.rfind("; looked in ");
            ASSERT_NE(folder_note, std::string::npos) << original.err;
            words.resize(folder_note);
        }
        // Data of no format read: cube2latlon names the formats it reads, the
        // converter every format it reads.
        const std::string window_formats = "not a PNG or JPEG image";
        if (const size_t at = words.find(window_formats); at != std::string::npos) {
            words.replace(at, window_formats.size(),
                          "not a PNG, JPEG, Radiance HDR, OpenEXR, WebP, TIFF or KTX2 image");
        }
        // After these two rewrites, the converter's whole stderr must be exactly this one line.
        EXPECT_EQ("cube2latlon-convert: " + words + "\n", converted.err);
    }
}

TEST_F(ConvertCli, WarnsAboutSourcesItConvertsAllTheSame) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> write;
        std::string warning;  // the one line both programs give, after "<program>: "
    } const cases[] = {
        {"a vertical cross",
         [](const std::string& p) {
             // A 48 x 64 image has the 3:4 ratio of a vertical cross; both programs convert it
             // anyway, with a warning.
             PixmapRef vertical = TPixmap::Create(48, 64, PIXEL_RGB888, 4);
             std::memset(vertical->pixels, 0x60, vertical->capacity);
             WritePng(*vertical, p);
         },
         "cubemap1.png: a 48 x 64 image looks like a vertical cross; it is read as a horizontal "
         "cross of 4 x 3 faces, so the panorama will not look right; cube2latlon-convert "
         "--layout vcross reads it as it is\n"},
        {"a JPEG cut short",
         [](const std::string& p) {
             // The JPEG is cut at half its bytes; decoding still yields an image, so both programs
             // succeed and warn.
             WriteJpeg(*MakeTestCross(64), p);
             const std::string bytes = ReadText(p);
             WriteFile(p, bytes.substr(0, bytes.size() / 2));
         },
         "cubemap1.png: the JPEG data ends early: the file held "},
    };
    ScratchDir program_folder;
    const std::string program = InstallProgramCopy(program_folder, C2L_PROGRAM_PATH);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.write(program_folder / "cubemap1.png");
        ChildProcess windowless({program}, program_folder.Path(), kNoDisplay);
        const ChildResult original = Finish(windowless);
        const ChildResult converted =
            Convert({"cubemap1.png", "out.png", "--exact"}, program_folder.Path());
        EXPECT_EQ(original.status, 0) << original.err;
        EXPECT_EQ(converted.status, 0) << converted.err;
        EXPECT_TRUE(PathExists(program_folder / "out.png"));
        // Starts-with check on the converter's stderr.
        EXPECT_EQ(converted.err.rfind("cube2latlon-convert: " + c.warning, 0), 0u) << converted.err;
        // The only newline is the last character, so the warning is exactly one line.
        EXPECT_EQ(converted.err.find('\n'), converted.err.size() - 1) << "one line";
        // cube2latlon prints its no-display line first, then the same warning as the converter
        // under its own name.
        EXPECT_EQ(original.err,
                  "cube2latlon: no display available (X11: The DISPLAY environment variable is "
                  "missing); converting without a window\n"
                  "cube2latlon: " +
                      converted.err.substr(std::string("cube2latlon-convert: ").size()));
    }
}

TEST_F(ConvertCli, CompressionNineIsSmallerAndDecodesToTheSamePixels) {
    const std::string source = folder_ / "cross.png";
    WritePng(*MakeTestCross(40), source);
    ASSERT_EQ(Convert({source, "stored.png", "--exact"}, folder_.Path()).status, 0);
    ASSERT_EQ(Convert({source, "small.png", "--compression", "9", "--layout", "hcross",
                       "--geometry", "exact"},
                      folder_.Path())
                  .status,
              0);
    // Neither run passes --width, so both panoramas are 2048 x 1024, which is 6291456 bytes of RGB
    // pixels.
    const size_t stored = ReadText(folder_ / "stored.png").size();
    const size_t small = ReadText(folder_ / "small.png").size();
    EXPECT_GT(stored, 2048u * 1024 * 3);  // level 0 keeps every byte
    // Level 9 must at least halve the stored file for this cross.
    EXPECT_LT(small, stored / 2);
    PixmapRef a = LoadPixmapFromUrl(folder_ / "stored.png");
    PixmapRef b = LoadPixmapFromUrl(folder_ / "small.png");
    ASSERT_TRUE(a && b);
    // The two levels differ only in compression: decoded, the pixels are identical.
    EXPECT_EQ(FirstDifference(*a, *b), -1);
}

// The three phases' milliseconds from a --time line, or nothing when the
// line is not "load N ms, pass N ms, save N ms".
std::optional<std::array<long, 3>> PhaseTimes(const std::string& line) {
    // PhaseTimes parses one --time line into its three phase times.
    std::array<long, 3> times{};
    char end = 0;
    // All four conversions must succeed, the three numbers and the character after the last "ms".
    // That character must be '\n', and the only newline must be the last character. For example,
    // "load 3 ms, pass 10 ms, save 2 ms\n" gives {3, 10, 2}, while the same text without the
    // newline fills only three conversions and is rejected.
    if (std::sscanf(line.c_str(), "load %ld ms, pass %ld ms, save %ld ms%c", &times[0], &times[1],
                    &times[2], &end) != 4 ||
        end != '\n' || line.find('\n') != line.size() - 1) {
        return std::nullopt;
    }
    return times;
}

TEST_F(ConvertCli, TimeOnlyWhenAskedAndAlwaysOnStandardError) {
    WritePng(*MakeTestCross(8), folder_ / "cross.png");
    // Without --time the converter prints nothing.
    ChildResult result = Convert({"cross.png", "a.png", "--width", "256"}, folder_.Path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");

    // The second script sends the PNG to standard output, which is redirected to c.png, so the
    // time line must go to stderr or it would corrupt c.png.
    for (const char* script :
         {"\"$C\" --time cross.png b.png", "\"$C\" cross.png - --time > c.png"}) {
        SCOPED_TRACE(script);
        result = Shell(script, folder_.Path());
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(PhaseTimes(result.err)) << result.err;
    }
    // b.png and c.png must match byte for byte, which confirms that the time line never entered
    // the PNG stream.
    EXPECT_TRUE(ReadText(folder_ / "b.png") == ReadText(folder_ / "c.png"));
}

// Load, pass and save are cut from one wall clock, so for every plan and
// number of jobs they add up to about the run's own time (a loose bound: the
// process's start and exit are outside them). A job of some size, so the
// bound means something.
TEST_F(ConvertCli, TheThreeTimesAddUpToTheWallTime) {
    WritePng(*MakeTestCross(256), folder_ / "cross.png");
    const std::vector<std::vector<std::string>> runs = {
        {"cross.png", "out.png", "--width", "4096", "--jobs", "1"},
        {"cross.png", "out.png", "--width", "4096", "--jobs", "2"},
        {"cross.png", "out.png", "--width", "4096", "--jobs", "2", "--exact"},
        {"cross.png", "out.png", "--width", "4096", "--jobs", "1", "--exact"},
        {"cross.png", "out.exr", "--width", "2048", "--jobs", "2"},
    };
    // args is a copy, so adding --time does not touch runs.
    for (std::vector<std::string> args : runs) {
        args.push_back("--time");
        // Index 5 is the job count, index 6 is "--time" or "--exact", and index 1 is the output
        // name, which marks the EXR run.
        SCOPED_TRACE(args[6] + " " + args[5] + " " + args[1]);
        const auto start = std::chrono::steady_clock::now();
        const ChildResult result = Convert(args, folder_.Path());
        // The wall time spans the child's whole start and finish as seen by this test, so it can
        // only exceed the converter's own clock.
        const long wall = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - start)
                                                .count());
        ASSERT_EQ(result.status, 0) << result.err;
        const std::optional<std::array<long, 3>> times = PhaseTimes(result.err);
        ASSERT_TRUE(times) << result.err;
        const long sum = (*times)[0] + (*times)[1] + (*times)[2];
        // The 5 ms allows for each of the three phases being rounded to whole milliseconds.
        EXPECT_LE(sum, wall + 5) << result.err;
        // The phases must cover at least half the wall time, less 50 ms for process start and
        // exit.
        EXPECT_GE(sum, wall / 2 - 50) << result.err << " of " << wall << " ms";
        // A pass of 0 ms would mean the pass was not timed.
        EXPECT_GT((*times)[1], 0) << result.err;
    }
}

// "--" ends the options, so "-cross.png" and "-pano.png" are read as names; the options before it
// still apply.
TEST_F(ConvertCli, NamesAfterDoubleDashMayStartWithADash) {
    WritePng(*MakeTestCross(8), folder_ / "-cross.png");
    const ChildResult result =
        Convert({"--width", "64", "--exact", "--", "-cross.png", "-pano.png"}, folder_.Path());
    EXPECT_EQ(result.status, 0) << result.err;
    ExpectPanorama(folder_ / "-pano.png", folder_ / "-cross.png", 64);
}

TEST_F(ConvertCli, BackslashesAreOrdinaryCharactersOfNames) {
    // On Linux "in\\put.png" is one file in this folder, not "put.png" in "in".
    std::filesystem::create_directories(folder_ / "in");
    std::filesystem::create_directories(folder_ / "out");
    // The file name contains a backslash and lies directly in folder_, not in the in folder.
    WritePng(*MakeTestCross(8), folder_ / "in\\put.png");
    const ChildResult result =
        Convert({"--width", "64", "--exact", "in\\put.png", "out\\put.png"}, folder_.Path());
    EXPECT_EQ(result.status, 0) << result.err;
    ExpectPanorama(folder_ / "out\\put.png", folder_ / "in\\put.png", 64);
    // out stays empty: the panorama went to the file named "out\put.png" in folder_.
    EXPECT_TRUE(std::filesystem::is_empty(folder_ / "out"));
}

TEST_F(ConvertCli, HelpAndVersion) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> words;
    };
    // --help wins even after a name and before an unknown option: status 0, empty stderr, and the
    // usage on stdout.
    const Case cases[] = {
        {{"--help"}, {kUsageLine, "32768", "64 ", "standard input", "Examples:"}},
        {{"-h"}, {kUsageLine}},
        {{"in.png", "--help", "--bogus"}, {kUsageLine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const ChildResult result = Convert(c.args, folder_.Path());
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        for (const std::string& word : c.words) {
            EXPECT_NE(result.out.find(word), std::string::npos) << word << " in\n" << result.out;
        }
    }
    // The --version output starts with the program name, its version, and a "cpu path: " line.
    EXPECT_EQ(Convert({"--version"}, folder_.Path())
                  .out.rfind(std::string("cube2latlon-convert ") + C2L_VERSION + "\ncpu path: ", 0),
              0u);
}

// CUBE2LATLON_CPU: --version names the path each part takes within it, every path
// the processor runs converts to the same bytes, and a value naming no path or a
// path it cannot run is one line with the usage status, whatever else is asked.
TEST_F(ConvertCli, CpuPathSwitch) {
    WritePng(*MakeTestCross(64), folder_ / "cross.png");
    // Runs the converter with CUBE2LATLON_CPU set; the copy of kNoDisplay keeps the display
    // variables empty.
    const auto run = [&](const std::string& value, const std::vector<std::string>& args) {
        std::vector<std::string> argv = {C2L_CONVERT_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        std::map<std::string, std::string> env = kNoDisplay;
        env["CUBE2LATLON_CPU"] = value;
        ChildProcess child(argv, folder_.Path(), env);
        return Finish(child);
    };
    struct Runnable {
        CpuPath path;
        const char* version_line;
    };
    const Runnable paths[] = {
        {CpuPath::kScalar, "cpu path: scalar (row sampler scalar, PNG filter choice scalar)\n"},
        {CpuPath::kAvx2, "cpu path: avx2 (row sampler avx2, PNG filter choice avx2)\n"},
        {CpuPath::kAvx512, "cpu path: avx512 (row sampler avx512, PNG filter choice avx2)\n"},
        {CpuPath::kNeon, "cpu path: neon (row sampler neon, PNG filter choice scalar)\n"},
        {CpuPath::kSve, "cpu path: sve (row sampler sve, PNG filter choice scalar)\n"},
    };
    // These values name no path: matching is exact, so "AVX512" is refused even though "avx512"
    // names a path.
    std::vector<std::string> refused = {"avx1", "AVX512", "sse2"};
    std::string first_file;
    for (const Runnable& p : paths) {
        const std::string name = CpuPathName(p.path);
        // A path this processor cannot run is expected to be refused, like an unknown name.
        if (!ProcessorRunsCpuPath(p.path)) {
            refused.push_back(name);
            continue;
        }
        EXPECT_EQ(run(name, {"--version"}).out,
                  std::string("cube2latlon-convert ") + C2L_VERSION + "\n" + p.version_line);
        const ChildResult result = run(name, {"cross.png", name + ".png", "--width", "512"});
        EXPECT_EQ(result.status, 0) << name << ": " << result.err;
        const std::string bytes = ReadText(folder_ / (name + ".png"));
        // The first runnable path's file is the reference, and every later path must match it byte
        // for byte.
        if (first_file.empty()) {
            first_file = bytes;
        }
        EXPECT_EQ(bytes, first_file) << name;
    }
    // Each refused value is tried with a conversion and with --version; both must stop at one line
    // with status 64 and nothing on stdout.
    for (const std::string& value : refused) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"cross.png", "refused.png"},
              std::vector<std::string>{"--version"}}) {
            const ChildResult result = run(value, args);
            EXPECT_EQ(result.status, 64) << value;
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err.rfind("cube2latlon-convert: CUBE2LATLON_CPU=" + value, 0), 0u)
                << result.err;
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        }
    }
    // No refused conversion wrote its OUTPUT.
    EXPECT_FALSE(PathExists(folder_ / "refused.png"));
}

// A termination signal in the middle of a save removes the half-written
// temporary beside OUTPUT and leaves the old OUTPUT; the process ends by the signal.
TEST_F(ConvertCli, InterruptedSaveLeavesNoTemporaryAndTheOldOutput) {
    WritePng(*MakeTestCross(64), folder_ / "cross.png");
    WriteFile(folder_ / "out.png", "an earlier panorama");
    const std::vector<std::string> names_before = NamesIn(folder_.Path());
    // Width 4096 at level 9 makes the save long enough to catch its temporary in the folder.
    ChildProcess child(
        {C2L_CONVERT_PATH, "cross.png", "out.png", "--width", "4096", "--compression", "9"},
        folder_.Path(), kNoDisplay);
    bool saw_temporary = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    // Polls every 2 ms for a name starting ".out.png.", the temporary beside OUTPUT, until it
    // appears, the child ends, or five minutes pass.
    while (!saw_temporary && child.Running() && std::chrono::steady_clock::now() < deadline) {
        for (const std::string& name : NamesIn(folder_.Path())) {
            saw_temporary = saw_temporary || name.rfind(".out.png.", 0) == 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(saw_temporary) << "the save's temporary never appeared";
    // SIGTERM arrives while the temporary exists, in the middle of the save.
    child.Signal(SIGTERM);
    const ChildResult result = Finish(child);
    // exited is false and status holds the signal number, so the process ended by the signal
    // itself.
    EXPECT_FALSE(result.exited);
    EXPECT_EQ(result.status, SIGTERM);
    EXPECT_EQ(ReadText(folder_ / "out.png"), "an earlier panorama");
    // Equal listings mean the temporary was removed before the process ended.
    EXPECT_EQ(NamesIn(folder_.Path()), names_before);
}

// A SIGKILL leaves no chance to remove the save's temporary; the next run that
// saves into the folder removes it, and every other temporary of ours whose
// process is gone or whose number now belongs to a process started after it
// was written, but never one of a process still at work, nor a file of
// another kind.
TEST_F(ConvertCli, TemporariesOfKilledSavesGoAtTheNextRunIntoTheFolder) {
    WritePng(*MakeTestCross(64), folder_ / "cross.png");
    WriteFile(folder_ / "out.png", "an earlier panorama");
    ChildProcess child(
        {C2L_CONVERT_PATH, "cross.png", "out.png", "--width", "4096", "--compression", "9"},
        folder_.Path(), kNoDisplay);
    // Lists the names in folder_ that start with ".out.png.", the killed save's temporaries.
    const auto temporaries = [this] {
        std::vector<std::string> found;
        for (const std::string& name : NamesIn(folder_.Path())) {
            if (name.rfind(".out.png.", 0) == 0) found.push_back(name);
        }
        return found;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (temporaries().empty() && child.Running() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The kill is sent even if the loop ended by timeout; the checks below then report the missing
    // temporary.
    child.Signal(SIGKILL);
    const ChildResult killed = Finish(child);
    ASSERT_EQ(killed.status, SIGKILL);
    // SIGKILL cannot be handled, so exactly one temporary must be left behind.
    ASSERT_EQ(temporaries().size(), 1u) << "the kill left no temporary";
    EXPECT_EQ(ReadText(folder_ / "out.png"), "an earlier panorama");

    // This test process is alive, so temporaries named with its number belong to a process still
    // at work, unless they are older than it.
    const std::string us = std::to_string(getpid());
    // This process is at work; under its number, a temporary last written
    // before it started is another's that was given the same number.
    WriteFile(folder_ / (".view.png.saving-" + us + "-Live00"), "at work");
    WriteFile(folder_ / (".pano.png.saving-" + us + "-Reused"), "left long ago");
    const timespec long_ago[2] = {{978307200, 0}, {978307200, 0}};  // 2001
    // Sets the access and modification times of the Reused temporary before this process started,
    // so its number counts as reused and the next run must remove it.
    ASSERT_EQ(utimensat(AT_FDCWD, (folder_ / (".pano.png.saving-" + us + "-Reused")).c_str(),
                        long_ago, 0),
              0);
    // Names of other kinds stay whatever their number.
    for (const char* other :
         {".notes.saving-1-x", ".png.saving-1-Abcdef", "pano.saving-1-Abcdef"}) {
        // These names lack the ".<name>.saving-" form, so no run may remove them.
        WriteFile(folder_ / other, "not a temporary of ours");
    }
    // The next run saves small.png into the same folder, which sweeps the folder.
    const ChildResult next = Convert({"cross.png", "small.png", "--width", "64"}, folder_.Path());
    EXPECT_EQ(next.status, 0) << next.err;
    // Gone are the killed save's temporary and the Reused one. The listing is compared in byte
    // order, where '.' sorts before letters.
    EXPECT_EQ(NamesIn(folder_.Path()),
              (std::vector<std::string>{".notes.saving-1-x", ".png.saving-1-Abcdef",
                                        ".view.png.saving-" + us + "-Live00", "cross.png",
                                        "out.png", "pano.saving-1-Abcdef", "small.png"}));
}

// Six face files are one result: on a disk that fills before the last is
// written, every old face stays and no temporary is left.
TEST_F(ConvertCli, SixFacesOnAFullDiskLeaveEveryOldFace) {
    // Mounting needs root; otherwise the test is skipped rather than failed.
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
    const std::string disk = folder_ / "disk";
    std::filesystem::create_directory(disk);
    // Room for about three of the six 256 x 256 stored faces (197 kB each).
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=720k,mode=0755") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    // The destructor detaches the mount on every way out of the test, including a failed ASSERT.
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk};
    PixmapRef panorama = TPixmap::Create(1024, 512, PIXEL_RGB888, 4);
    // The bytes step by 7 modulo 256, so the faces are not uniform.
    for (size_t i = 0; i < panorama->capacity; ++i) {
        panorama->pixels[i] = static_cast<uint8_t>(i * 7);
    }
    WritePng(*panorama, folder_ / "pano.png");
    const char* const faces[] = {"right", "left", "up", "down", "front", "back"};
    for (const char* face : faces) {
        WriteFile(disk + "/sky-" + face + ".png", std::string("the old ") + face + " face");
    }
    // {face} in OUTPUT is replaced by each face name, giving six files. Level 0 stores each face
    // at full size, so the small disk fills partway through.
    const ChildResult result = Convert({"--to", "faces", "pano.png", "disk/sky-{face}.png",
                                        "--face-size", "256", "--compression", "0"},
                                       folder_.Path());
    // Status 2 is the output failure, named by its first line.
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_EQ(result.err.rfind("cube2latlon-convert: could not write disk/sky-", 0), 0u)
        << result.err;
    for (const char* face : faces) {
        // No face may be replaced unless all six were written, so each file still holds its old
        // text.
        EXPECT_TRUE(ReadText(disk + "/sky-" + face + ".png") ==
                    std::string("the old ") + face + " face")
            << "the " << face << " face was replaced";
    }
    // Six names means no temporary was left on the full disk.
    EXPECT_EQ(NamesIn(disk).size(), 6u) << "a temporary was left";
}

// OUTPUT naming INPUT's own file, however spelled, is refused before INPUT is
// read: one line, status 64, the cross and the folder exactly as they were.
TEST_F(ConvertCli, OutputThatIsTheInputIsRefusedBeforeAnythingIsRead) {
    WritePng(*MakeTestCross(8), folder_ / "cross.png");
    const std::string cross_bytes = ReadText(folder_ / "cross.png");
    // The link target is relative, so link.png resolves to cross.png in the same folder.
    std::filesystem::create_symlink("cross.png", folder_ / "link.png");
    std::filesystem::create_hard_link(folder_ / "cross.png", folder_ / "hard.png");
    // sub only lets "./sub/../cross.png" resolve to the same file.
    std::filesystem::create_directory(folder_ / "sub");
    const std::vector<std::string> names_before = NamesIn(folder_.Path());
    struct Case {
        const char* what;
        const char* script;
        const char* line;
    };
    // ">>" opens cross.png for appending, so the shell does not truncate it before the converter
    // starts; a plain ">" would have emptied it. In the last case, standard input is cross.png and
    // OUTPUT link.png resolves to it.
    const Case cases[] = {
        {"the same name", "\"$C\" cross.png cross.png",
         "OUTPUT cross.png is the same file as INPUT cross.png"},
        {"another spelling", "\"$C\" --width 64 ./sub/../cross.png cross.png",
         "OUTPUT cross.png is the same file as INPUT ./sub/../cross.png"},
        {"a symbolic link", "\"$C\" cross.png link.png",
         "OUTPUT link.png is the same file as INPUT cross.png"},
        {"a hard link", "\"$C\" hard.png cross.png",
         "OUTPUT cross.png is the same file as INPUT hard.png"},
        {"standard output appended to INPUT", "\"$C\" cross.png - >> cross.png",
         "OUTPUT standard output is the same file as INPUT cross.png"},
        {"standard input read from OUTPUT", "\"$C\" - link.png < cross.png",
         "OUTPUT link.png is the same file as INPUT standard input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildResult result = Shell(c.script, folder_.Path());
        EXPECT_EQ(result.status, 64) << result.err;
        EXPECT_EQ(result.err, std::string("cube2latlon-convert: ") + c.line +
                                  "; writing there would destroy the input\n");
        EXPECT_EQ(result.out, "");
        // Refusal happens before anything is read or written, so the cross keeps its bytes.
        EXPECT_EQ(ReadText(folder_ / "cross.png"), cross_bytes);
        EXPECT_EQ(NamesIn(folder_.Path()), names_before) << "a file appeared or went";
    }
    // A copy is another file, and converts.
    std::filesystem::copy_file(folder_ / "cross.png", folder_ / "copy.png");
    // copy.png is a separate file, so converting it into cross.png is allowed and overwrites the
    // cross.
    EXPECT_EQ(Convert({"copy.png", "cross.png", "--width", "64", "--exact"}, folder_.Path()).status,
              0);
}

// An OUTPUT that is a device or a FIFO gets the panorama straight, with no
// temporary beside it; the same bytes a file gets.
TEST_F(ConvertCli, DevicesAndFifosAsOutputAreWrittenDirectly) {
    WritePng(*MakeTestCross(8), folder_ / "cross.png");
    // /dev/null as OUTPUT: the save succeeds silently and puts nothing beside it in /dev.
    const ChildResult to_null =
        Convert({"cross.png", "/dev/null", "--width", "64", "--exact"}, folder_.Path());
    EXPECT_EQ(to_null.status, 0) << to_null.err;
    EXPECT_EQ(to_null.err, "");

    ASSERT_EQ(mkfifo((folder_ / "pipe.png").c_str(), 0644), 0);
    // cat reads the FIFO in the background, because opening it for writing blocks until a reader
    // exists. s keeps the converter's status, and wait lets cat finish got.png before the shell
    // exits.
    const ChildResult through_fifo = Shell(
        "cat pipe.png > got.png & \"$C\" cross.png pipe.png --width 64 --exact; s=$?; wait; exit "
        "$s",
        folder_.Path());
    EXPECT_EQ(through_fifo.status, 0) << through_fifo.err;
    EXPECT_EQ(through_fifo.err, "");
    ExpectPanorama(folder_ / "got.png", folder_ / "cross.png", 64);
    // Only these three names are present, so no temporary was made beside pipe.png.
    EXPECT_EQ(NamesIn(folder_.Path()),
              (std::vector<std::string>{"cross.png", "got.png", "pipe.png"}));
}

// PNG bytes are not poured onto a terminal: "-" as OUTPUT on a real
// pseudo-terminal is refused with one line pointing to a file or a redirect.
// A file OUTPUT from the same terminal converts as usual.
TEST_F(ConvertCli, StandardOutputOnATerminalIsRefused) {
    WritePng(*MakeTestCross(8), folder_ / "cross.png");
    // "-" as OUTPUT, with standard output on the pseudo-terminal.
    const TerminalRun refused = ConvertOnATerminal({"cross.png", "-"}, folder_.Path());
    EXPECT_EQ(refused.status, 64) << refused.shown;
    // The terminal turns each newline into a carriage return and a newline.
    EXPECT_EQ(refused.shown,
              "cube2latlon-convert: standard output is a terminal, which PNG bytes would garble; "
              "name an OUTPUT file or redirect standard output (> panorama.png)\r\n");
    // The refusal writes no file.
    EXPECT_EQ(NamesIn(folder_.Path()), std::vector<std::string>{"cross.png"});

    const TerminalRun to_file =
        ConvertOnATerminal({"cross.png", "out.png", "--width", "64", "--exact"}, folder_.Path());
    EXPECT_EQ(to_file.status, 0) << to_file.shown;
    // A conversion into a file prints nothing on the terminal.
    EXPECT_EQ(to_file.shown, "");
    ExpectPanorama(folder_ / "out.png", folder_ / "cross.png", 64);
}

}  // namespace
