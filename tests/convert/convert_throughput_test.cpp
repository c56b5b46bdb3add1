// The converter's throughput features end to end on the real executable: the
// same bytes for every --jobs, batches into a folder (each file the single run's
// file, failing inputs on their own lines, the folded exit status, the refusals
// made before anything is written), and the progress line on a real
// pseudo-terminal and its absence on pipes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "image/loader.h"
#include "tests/convert/converter_refusal.h"
#include "tests/support/child_process.h"
#include "tests/support/cross_fixtures.h"
#include "tests/support/terminal_run.h"

namespace {

const std::map<std::string, std::string> kNoDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};

ChildResult Convert(const std::vector<std::string>& args, const std::string& folder) {
    std::vector<std::string> argv = {C2L_CONVERT_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child(argv, folder, kNoDisplay);
    std::optional<ChildResult> result = child.Wait(300000);
    EXPECT_TRUE(result.has_value()) << "program did not finish";
    return result.value_or(ChildResult{});
}

TerminalRun ConvertOnATerminal(const std::vector<std::string>& args, const std::string& folder) {
    std::vector<std::string> argv = {C2L_CONVERT_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const TerminalRun run = RunOnATerminal(argv, folder, std::chrono::minutes(5));
    EXPECT_EQ(run.failure, "");
    return run;
}

class ConvertThroughput : public ::testing::Test {
  protected:
    void SetUp() override { InstallPixmapLoaders(); }
    ScratchDir folder_;
};

// Heights that are and are not a whole number of the pass's strips, more jobs
// than strips, a compressed file (each row's filter looks at the row above, so
// a row encoded before it was made shows), and the width 2048 file against the
// sampler's own panorama.
TEST_F(ConvertThroughput, EveryJobCountWritesTheSameBytes) {
    PixmapRef cross = MakeTestCross(24);
    WritePng(*cross, folder_ / "cross.png");
    const struct {
        const char* width;
        const char* compression;
    } cases[] = {{"2048", "0"}, {"66", "0"}, {"2", "0"}, {"1000", "9"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("width ") + c.width + ", compression " + c.compression);
        // The exact pass, whose save runs beside it and which begins while the
        // cross still decodes, named option by option.
        const std::vector<std::string> size = {"--width",  c.width,  "--compression", c.compression,
                                               "--layout", "hcross", "--geometry",    "exact",
                                               "--filter", "nearest"};
        auto convert = [&](std::vector<std::string> args) {
            args.insert(args.end(), size.begin(), size.end());
            return Convert(args, folder_.Path());
        };
        ASSERT_EQ(convert({"cross.png", "one.png", "--jobs", "1"}).status, 0);
        const std::string expected = ReadText(folder_ / "one.png");
        ASSERT_FALSE(expected.empty());
        for (const char* jobs : {"2", "3", "8", "64"}) {
            const ChildResult result = convert({"cross.png", "many.png", "--jobs", jobs});
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err, "");
            EXPECT_TRUE(ReadText(folder_ / "many.png") == expected) << "--jobs " << jobs;
        }
        // And the default, every usable core.
        ASSERT_EQ(convert({"cross.png", "default.png"}).status, 0);
        EXPECT_TRUE(ReadText(folder_ / "default.png") == expected);
    }
    PixmapRef written = LoadPixmapFromUrl(folder_ / "default.png");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->width, 1000);
    ASSERT_EQ(Convert({"cross.png", "pano.png", "--jobs", "3", "--exact"}, folder_.Path()).status,
              0);
    PixmapRef panorama = LoadPixmapFromUrl(folder_ / "pano.png");
    ASSERT_TRUE(panorama);
    EXPECT_EQ(FirstDifference(*panorama, *ExpectedPanorama(*cross)), -1);
}

// Good and bad inputs mixed: the good ones are the single runs' files, each bad
// one is one line naming it, nothing is written for it, and the status is the
// worst failure's.
TEST_F(ConvertThroughput, BatchWritesEachSingleRunsFileAndReportsFailuresOneByOne) {
    WritePng(*MakeTestCross(16), folder_ / "first.png");
    WriteJpeg(*MakeTestCross(20, PIXEL_GREY8), folder_ / "second.jpeg");
    WritePng(*MakeTestCross(12, PIXEL_RGBA8888), folder_ / "third.png");
    WriteFile(folder_ / "broken.png", Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'g'});
    std::filesystem::create_directory(folder_ / "out");
    const std::vector<std::string> inputs = {"first.png", "broken.png", "second.jpeg", "gone.png",
                                             "third.png"};
    for (const char* jobs : {"1", "2", "5"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        std::vector<std::string> args = {"--out-dir", "out", "--width", "256", "--jobs", jobs};
        args.insert(args.end(), inputs.begin(), inputs.end());
        const ChildResult batch = Convert(args, folder_.Path());
        EXPECT_EQ(batch.status, 1);
        // One line per failing input, in whatever order the jobs met them.
        std::vector<std::string> lines;
        for (size_t at = 0, end; (end = batch.err.find('\n', at)) != std::string::npos;
             at = end + 1) {
            lines.push_back(batch.err.substr(at, end - at));
        }
        std::sort(lines.begin(), lines.end());
        ASSERT_EQ(lines.size(), 2u) << batch.err;
        EXPECT_EQ(lines[0].rfind("cube2latlon-convert: broken.png: ", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1].rfind("cube2latlon-convert: gone.png: ", 0), 0u) << lines[1];
        EXPECT_EQ(NamesIn(folder_ / "out"),
                  (std::vector<std::string>{"first.png", "second.png", "third.png"}));
        for (const char* stem : {"first", "second", "third"}) {
            const std::string input = std::string(stem) + (stem[0] == 's' ? ".jpeg" : ".png");
            ASSERT_EQ(Convert({input, "single.png", "--width", "256"}, folder_.Path()).status, 0);
            EXPECT_TRUE(ReadText(folder_ / ("out/" + std::string(stem) + ".png")) ==
                        ReadText(folder_ / "single.png"))
                << stem;
        }
        std::filesystem::remove_all(folder_ / "out");
        std::filesystem::create_directory(folder_ / "out");
    }
    // All written: 0. A folder that is not there yet is made, as in a fresh
    // folder (one level: a missing parent is a folder that cannot be written, 2).
    const ChildResult good =
        Convert({"--out-dir", "out", "first.png", "third.png"}, folder_.Path());
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.err, "");
    const ChildResult fresh =
        Convert({"--out-dir", "panoramas/", "first.png", "third.png"}, folder_.Path());
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_EQ(NamesIn(folder_ / "panoramas"), (std::vector<std::string>{"first.png", "third.png"}));
    const ChildResult nowhere =
        Convert({"--out-dir", "missing/deeper", "first.png", "broken.png"}, folder_.Path());
    EXPECT_EQ(nowhere.status, 2) << nowhere.err;
    EXPECT_EQ(nowhere.err, "cube2latlon-convert: the folder missing/deeper does not exist\n");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));
}

// Refused before anything is read or written: an output that is one of the
// inputs, and two inputs that would write the same output.
TEST_F(ConvertThroughput, BatchRefusesToOverwriteAnInputOrItsOwnOutput) {
    WritePng(*MakeTestCross(8), folder_ / "a.png");
    std::filesystem::create_directory(folder_ / "sub");
    WritePng(*MakeTestCross(8), folder_ / "sub/a.png");
    WritePng(*MakeTestCross(8), folder_ / "b.png");
    const std::string before = ReadText(folder_ / "a.png");
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const Case cases[] = {
        {{"--out-dir", ".", "b.png", "a.png"},
         "cube2latlon-convert: OUTPUT ./b.png is the same file as INPUT b.png; writing there "
         "would destroy the input\n"},
        {{"--out-dir", "sub", "b.png", "sub/a.png"},
         "cube2latlon-convert: OUTPUT sub/a.png is the same file as INPUT sub/a.png; writing "
         "there would destroy the input\n"},
        {{"--out-dir", "out", "a.png", "sub/a.png"},
         "cube2latlon-convert: \"a.png\" and \"sub/a.png\" would both be written to "
         "\"out/a.png\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        ExpectOneLineRefusal(Convert(c.args, folder_.Path()), 64,
                             c.line.substr(std::string("cube2latlon-convert: ").size()), false);
    }
    EXPECT_TRUE(ReadText(folder_ / "a.png") == before);
    EXPECT_EQ(NamesIn(folder_ / "sub"), std::vector<std::string>{"a.png"});
    EXPECT_EQ(NamesIn(folder_.Path()), (std::vector<std::string>{"a.png", "b.png", "sub"}));
}

// Jobs of several seconds (outputs go to /dev/null, through a symbolic link in a
// batch's folder): on a terminal the line shows the file and a percentage, or
// files done of files, and is wiped at the end; on pipes nothing extra appears.
TEST_F(ConvertThroughput, ProgressLineOnlyOnATerminal) {
    WritePng(*MakeTestCross(16), folder_ / "cross.png");
    WritePng(*MakeTestCross(16), folder_ / "other.png");
    std::filesystem::create_directory(folder_ / "out");
    for (const char* name : {"cross.png", "other.png"}) {
        std::filesystem::create_symlink("/dev/null", folder_ / ("out/" + std::string(name)));
    }
    const std::vector<std::string> single = {"cross.png", "/dev/null", "--width", "12288",
                                             "--jobs",    "1",         "--exact"};
    const std::vector<std::string> batch = {
        "--out-dir", "out", "--width", "8192", "--jobs", "1", "cross.png", "other.png", "--exact"};

    const TerminalRun one = ConvertOnATerminal(single, folder_.Path());
    EXPECT_EQ(one.status, 0) << one.shown;
    EXPECT_NE(one.shown.find("\rcube2latlon-convert: cross.png "), std::string::npos) << one.shown;
    EXPECT_NE(one.shown.find("%\033[K"), std::string::npos) << one.shown;
    EXPECT_TRUE(one.shown.size() >= 4 && one.shown.substr(one.shown.size() - 4) == "\r\033[K")
        << "the line is not wiped at the end: " << one.shown;

    const TerminalRun many = ConvertOnATerminal(batch, folder_.Path());
    EXPECT_EQ(many.status, 0) << many.shown;
    // Which count shows first depends on how fast the first file goes: the
    // line appears after about a second, whatever is done by then; the file
    // at work follows the count.
    const bool counted =
        many.shown.find("\rcube2latlon-convert: 0 of 2 files, cross.png ") != std::string::npos ||
        many.shown.find("\rcube2latlon-convert: 1 of 2 files, other.png ") != std::string::npos;
    EXPECT_TRUE(counted) << many.shown;
    EXPECT_NE(many.shown.find("%\033[K"), std::string::npos) << many.shown;
    EXPECT_TRUE(many.shown.size() >= 4 && many.shown.substr(many.shown.size() - 4) == "\r\033[K");

    for (const auto& args : {single, batch}) {
        const ChildResult quiet = Convert(args, folder_.Path());
        EXPECT_EQ(quiet.status, 0);
        EXPECT_EQ(quiet.err, "");
        EXPECT_EQ(quiet.out, "");
    }
}

// The percentages a line showed for FILE PHASE, in the order drawn.
std::vector<int> PercentsOf(const std::string& shown, const std::string& file,
                            const std::string& phase) {
    const std::string head = "\rcube2latlon-convert: " + file + " " + phase + " ";
    std::vector<int> percents;
    for (size_t at = shown.find(head); at != std::string::npos; at = shown.find(head, at + 1)) {
        const size_t digits = at + head.size();
        const size_t end = shown.find_first_not_of("0123456789", digits);
        if (end != digits && end != std::string::npos && shown[end] == '%') {
            percents.push_back(std::stoi(shown.substr(digits, end - digits)));
        }
    }
    return percents;
}

// Every phase shows with its percentage, in every kind of pass: forward
// through the filtered pass (the grown faces counted before its rows), with
// the encoder beside it (its backlog counted: converting and saving are one
// figure that never goes back), back with --to, and on the float path. The
// line is asked to show at once and redraw often (C2L_PROGRESS_AFTER_MS), so
// jobs of a second or so show each phase.
TEST_F(ConvertThroughput, ProgressLineShowsEveryPhaseWithAPercentage) {
    WritePng(*MakeTestCross(1024), folder_ / "cross.png");
    struct Run {
        std::vector<std::string> args;
        bool encoder_beside;
    } const runs[] = {
        {{"cross.png", "pano.png", "--width", "4096", "--jobs", "1", "--compression", "6"}, false},
        {{"cross.png", "beside.png", "--width", "4096", "--jobs", "3", "--compression", "9"}, true},
        {{"--to", "c6x1", "pano.png", "strip.png", "--jobs", "2", "--compression", "6"}, false},
        {{"cross.png", "deep.png", "--width", "4096", "--depth", "16", "--jobs", "2"}, false},
        // A lighting chain: converting is one figure over the environment's resample and
        // its levels, then saving the container.
        {{"--to", "ibl", "pano.png", "sky.ktx2", "--face-size", "128", "--jobs", "2"}, false},
    };
    setenv("C2L_PROGRESS_AFTER_MS", "0", 1);
    for (const Run& r : runs) {
        const std::vector<std::string>& args = r.args;
        const std::string file = args[0] == "--to" ? args[2] : args[0];
        SCOPED_TRACE(args[0] + " " + args[1] + " " + args[2]);
        const TerminalRun run = ConvertOnATerminal(args, folder_.Path());
        EXPECT_EQ(run.status, 0) << run.shown;
        std::vector<int> pass_and_save;
        for (const char* phase : {"loading", "converting", "saving"}) {
            const std::vector<int> percents = PercentsOf(run.shown, file, phase);
            EXPECT_FALSE(percents.empty()) << phase << " missing: " << run.shown;
            EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()))
                << phase << " went back: " << run.shown;
            if (phase != std::string("loading")) {
                pass_and_save.insert(pass_and_save.end(), percents.begin(), percents.end());
            }
        }
        if (r.encoder_beside) {
            EXPECT_TRUE(std::is_sorted(pass_and_save.begin(), pass_and_save.end()))
                << "went back from converting to saving: " << run.shown;
        }
    }
    unsetenv("C2L_PROGRESS_AFTER_MS");
}

}  // namespace
