// The Windows cube2latlon.exe under Wine, in a real window on a private Xvfb
// server with Mesa, driven from outside as the Linux program's end-to-end tests
// drive it: Wine's windows are plain X windows. Built by the Linux build, run by
// tools/build-windows.sh --test with C2L_WINDOWS_PROGRAM naming the exe.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "image/loader.h"
#include "platform/font.h"
#include "tests/support/child_process.h"
#include "tests/support/cross_fixtures.h"
#include "tests/support/required_parts.h"
#include "tests/support/x_window.h"
#include "tests/support/xvfb_display.h"

namespace {

constexpr const char* kTitle = "Quenrode Application";
// Wine starts slowly on a busy machine; the first start also loads the prefix.
constexpr int kWindowTimeoutMs = 120000;

// Pixels of screen that differ from panorama, leaving out the time's cells
// (the top 16 rows of the first text_cells glyph columns).
long long DifferencesOutsideTime(const std::vector<uint8_t>& screen, int width, int height,
                                 const TPixmap& panorama, int text_cells) {
    long long wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (y < 16 && x < 8 * text_cells) continue;
            const uint32_t want = ReadPixel(panorama, x, y);
            const uint8_t* shown = &screen[(static_cast<size_t>(y) * width + x) * 3];
            wrong += shown[0] != ((want >> 16) & 0xFF) || shown[1] != ((want >> 8) & 0xFF) ||
                     shown[2] != (want & 0xFF);
        }
    }
    return wrong;
}

// Waits until no process holds path open. A Wine program's own descriptors of a
// file may come and go while its handle stays open (a stat opens one too); the
// Wine server holds one for as long as the handle lasts.
bool WaitUntilNoProcessHolds(const std::string& path, int timeout_ms) {
    const std::filesystem::path wanted = std::filesystem::weakly_canonical(path);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        bool held = false;
        std::error_code error;
        for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
            std::error_code fd_error;
            for (const auto& fd :
                 std::filesystem::directory_iterator(process.path() / "fd", fd_error)) {
                std::error_code link_error;
                if (std::filesystem::read_symlink(fd.path(), link_error) == wanted) {
                    held = true;
                    break;
                }
            }
            if (held) break;
        }
        if (!held) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

class WineWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* exe = std::getenv("C2L_WINDOWS_PROGRAM");
        if (exe == nullptr || *exe == '\0') {
            GTEST_SKIP() << "C2L_WINDOWS_PROGRAM names no cube2latlon.exe";
        }
        display_ = TestDisplay();
        if (display_.empty()) {
            C2L_MISSING_PART("X server: " + TestDisplayFailure());
        }
        InstallPixmapLoaders();
        program_ = InstallProgramCopy(folder_, exe);
        driver_ = std::make_unique<XWindowDriver>(display_);
        ASSERT_TRUE(driver_->Connected());
    }

    // The exe from another folder, through the tests' Wine prefix. The window of
    // an earlier test's program may outlive it for a moment (Wine tears it down
    // after the process has gone): waited for first, so it is not taken for this one.
    std::unique_ptr<ChildProcess> Start(std::map<std::string, std::string> environment = {}) {
        EXPECT_TRUE(driver_->WaitForWindowGone(kTitle, 30000)) << "an earlier window stays";
        environment["DISPLAY"] = display_;
        auto child = std::make_unique<ChildProcess>(
            std::vector<std::string>{C2L_WINE_RUN, program_}, elsewhere_.Path(), environment);
        EXPECT_TRUE(driver_->WaitForWindow(kTitle, kWindowTimeoutMs)) << "no window appeared";
        return child;
    }

    // A Windows helper of these tests (tests/windows, C2L_WINDOWS_TEST_HELPERS
    // names their folder), copied beside the program; "" when there is none.
    std::string Helper(const std::string& name) {
        const char* helpers = std::getenv("C2L_WINDOWS_TEST_HELPERS");
        if (helpers == nullptr || *helpers == '\0') return "";
        return InstallProgramCopy(folder_, (std::string(helpers) + "/" + name).c_str());
    }

    // Runs a Windows program from the other folder, on the test's display.
    std::unique_ptr<ChildProcess> StartWindows(const std::vector<std::string>& argv) {
        std::vector<std::string> command{C2L_WINE_RUN};
        command.insert(command.end(), argv.begin(), argv.end());
        return std::make_unique<ChildProcess>(
            command, elsewhere_.Path(), std::map<std::string, std::string>{{"DISPLAY", display_}});
    }

    // Starts the program on a 1024 cross beside an earlier panorama, on the plain
    // pass (a few hundred milliseconds under Wine: time enough for a key or a
    // signal to arrive while it runs; the vector passes are done in well under a
    // hundred, and every path asks for keys alike), and returns once the pass is
    // under way: the source's handle closed (it is loaded), then tens of
    // milliseconds more.
    void StartUntilThePassRuns(std::unique_ptr<ChildProcess>& child) {
        WritePng(*MakeTestCross(1024), folder_ / "cubemap1.png", 0);
        WriteFile(folder_ / "latlon.png", "an earlier panorama");
        child = Start({{"CUBE2LATLON_CPU", "scalar"}});
        ASSERT_TRUE(child->WaitUntilOpen(folder_ / "cubemap1.png", kWindowTimeoutMs));
        ASSERT_TRUE(WaitUntilNoProcessHolds(folder_ / "cubemap1.png", kWindowTimeoutMs));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }

    bool WaitForFile(const std::string& path, int timeout_ms) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            if (PathExists(path)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Reads the screen until the viewer shows expected outside the time's cells
    // (at most 10 digits), or the deadline passes; the differences last seen.
    long long WaitForPanoramaOnScreen(ChildProcess& child, const TPixmap& expected) {
        int width = 0, height = 0;
        long long wrong = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        do {
            if (!child.Running()) return -1;
            const std::vector<uint8_t> screen = driver_->CaptureRgb(width, height);
            if (width != 2048 || height != 1024) return -1;
            wrong = DifferencesOutsideTime(screen, width, height, expected, 10);
            if (wrong == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (std::chrono::steady_clock::now() < deadline);
        return wrong;
    }

    std::string display_;
    ScratchDir folder_;
    ScratchDir elsewhere_;
    std::string program_;
    std::unique_ptr<XWindowDriver> driver_;
};

TEST_F(WineWindow, WritesThePanoramaBesideTheExeAndShowsItUntilEscape) {
    WritePng(*MakeTestCross(64), folder_ / "cubemap1.png");
    auto child = Start();
    const WindowFacts facts = driver_->Facts();
    EXPECT_EQ(facts.width, 2048);
    EXPECT_EQ(facts.height, 1024);
    EXPECT_EQ(facts.x, 2560 / 2 - 2048 / 2);  // centred on the 2560 x 1600 test screen
    EXPECT_EQ(facts.y, 1600 / 2 - 1024 / 2);

    ASSERT_TRUE(WaitForFile(folder_ / "latlon.png", 300000));
    PixmapRef source = LoadPixmapFromUrl(folder_ / "cubemap1.png");
    PixmapRef expected = ExpectedPanorama(*source);
    // The file appears by a rename, whole.
    PixmapRef written = LoadPixmapFromUrl(folder_ / "latlon.png");
    ASSERT_TRUE(written);
    EXPECT_EQ(FirstDifference(*written, *expected), -1);

    EXPECT_EQ(WaitForPanoramaOnScreen(*child, *expected), 0)
        << "pixels that differ from the panorama outside the time";

    driver_->PressKey("Escape");
    std::optional<ChildResult> result = child->Wait(30000);
    ASSERT_TRUE(result.has_value()) << "Escape did not end the viewer";
    EXPECT_EQ(result->status, 0) << result->err;
}

TEST_F(WineWindow, CloseRequestEndsTheViewer) {
    WritePng(*MakeTestCross(32), folder_ / "cubemap1.png");
    auto child = Start();
    ASSERT_TRUE(WaitForFile(folder_ / "latlon.png", 300000));
    driver_->RequestClose();
    std::optional<ChildResult> result = child->Wait(30000);
    ASSERT_TRUE(result.has_value()) << "close request did not end the viewer";
    EXPECT_EQ(result->status, 0) << result->err;
}

TEST_F(WineWindow, EscapeBeforeThePassEndsWithoutWriting) {
    WritePng(*MakeTestCross(1024), folder_ / "cubemap1.png", 0);
    WriteFile(folder_ / "latlon.png", "an earlier panorama");
    auto child = Start();
    // Once the source is open the window is fully set up and recording keys.
    ASSERT_TRUE(child->WaitUntilOpen(folder_ / "cubemap1.png", kWindowTimeoutMs));
    driver_->PressKey("Escape");  // arrives while the large source is still loading
    std::optional<ChildResult> result = child->Wait(120000);
    ASSERT_TRUE(result.has_value()) << "Escape did not end the run";
    EXPECT_EQ(result->status, 0) << result->err;
    EXPECT_EQ(ReadText(folder_ / "latlon.png"), "an earlier panorama");
}

TEST_F(WineWindow, EscapeDuringThePassEndsAtOnceWithoutWriting) {
    std::unique_ptr<ChildProcess> child;
    ASSERT_NO_FATAL_FAILURE(StartUntilThePassRuns(child));
    const auto pressed = std::chrono::steady_clock::now();
    driver_->PressKey("Escape");
    std::optional<ChildResult> result = child->Wait(120000);
    ASSERT_TRUE(result.has_value()) << "Escape did not end the run";
    EXPECT_EQ(result->status, 0) << result->err;
    EXPECT_EQ(ReadText(folder_ / "latlon.png"), "an earlier panorama")
        << "the pass ran on after Escape, "
        << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 pressed)
               .count()
        << " ms to the end";
    EXPECT_EQ(folder_.Entries().size(), 3u) << "a temporary was left behind";
}

TEST_F(WineWindow, BadSourceSaysSoAndEndsWithStatusOne) {
    WriteFile(folder_ / "cubemap1.png", "not an image at all");
    ChildProcess child({C2L_WINE_RUN, program_}, elsewhere_.Path(), {{"DISPLAY", display_}});
    std::optional<ChildResult> result = child.Wait(kWindowTimeoutMs);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, 1);
    EXPECT_NE(result->err.find("cube2latlon: "), std::string::npos) << result->err;
    EXPECT_NE(result->err.find("cubemap1.png"), std::string::npos) << result->err;
}

TEST_F(WineWindow, SaveFaultKeepsTheOldFile) {
    WritePng(*MakeTestCross(32), folder_ / "cubemap1.png");
    WriteFile(folder_ / "latlon.png", "an earlier panorama");
    // Read-only to Windows: the replace is refused, as it would be for the owner.
    chmod((folder_ / "latlon.png").c_str(), 0444);
    auto child = Start();
    // The viewer shows the panorama though the save failed; Escape ends it.
    PixmapRef source = LoadPixmapFromUrl(folder_ / "cubemap1.png");
    EXPECT_EQ(WaitForPanoramaOnScreen(*child, *ExpectedPanorama(*source)), 0);
    driver_->PressKey("Escape");
    std::optional<ChildResult> result = child->Wait(300000);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, 2) << result->err;
    EXPECT_NE(result->err.find("latlon.png"), std::string::npos) << result->err;
    EXPECT_EQ(ReadText(folder_ / "latlon.png"), "an earlier panorama");
    EXPECT_EQ(folder_.Entries().size(), 3u) << "a temporary was left behind";
}

// Ctrl+C in the console the window program was started from (Wine turns SIGINT
// into the console's Ctrl+C event), in the viewer and during the pass: the
// console handler runs the cleanups and ends the process with
// STATUS_CONTROL_C_EXIT (of which Linux sees the low byte); the window goes, and
// the folder holds what it held after the save, or before the pass: no
// temporary, the old panorama kept when the pass was cut short.
TEST_F(WineWindow, CtrlCEndsTheWindowProgramInTheViewerAndDuringThePass) {
    {
        SCOPED_TRACE("in the viewer");
        WritePng(*MakeTestCross(32), folder_ / "cubemap1.png");
        auto child = Start();
        ASSERT_TRUE(WaitForFile(folder_ / "latlon.png", 300000));
        PixmapRef source = LoadPixmapFromUrl(folder_ / "cubemap1.png");
        ASSERT_EQ(WaitForPanoramaOnScreen(*child, *ExpectedPanorama(*source)), 0);
        child->Signal(SIGINT);
        std::optional<ChildResult> result = child->Wait(30000);
        ASSERT_TRUE(result.has_value()) << "Ctrl+C did not end the viewer";
        EXPECT_EQ(result->status, 0x3A) << result->err;
        EXPECT_TRUE(driver_->WaitForWindowGone(kTitle, 30000));
        PixmapRef written = LoadPixmapFromUrl(folder_ / "latlon.png");
        ASSERT_TRUE(written);
        EXPECT_EQ(FirstDifference(*written, *ExpectedPanorama(*source)), -1);
        EXPECT_EQ(folder_.Entries().size(), 3u) << "a temporary was left behind";
    }
    {
        SCOPED_TRACE("during the pass");
        std::unique_ptr<ChildProcess> child;
        ASSERT_NO_FATAL_FAILURE(StartUntilThePassRuns(child));
        child->Signal(SIGINT);
        std::optional<ChildResult> result = child->Wait(120000);
        ASSERT_TRUE(result.has_value()) << "Ctrl+C did not end the run";
        EXPECT_EQ(result->status, 0x3A) << result->err;
        EXPECT_EQ(ReadText(folder_ / "latlon.png"), "an earlier panorama");
        EXPECT_EQ(folder_.Entries().size(), 3u) << "a temporary was left behind";
    }
}

// An unhandled fault in a stand-in for the window program (its start-up and
// window, built for the tests, faulting on request): the report line, then the
// "Windows exception" box, owned by the window, with the code's name, an OK
// button and no icon; Return on it (OK) runs the exit handlers, the window goes
// and the process ends with the exception code (of which Linux sees the low
// byte), never with the status of success.
TEST_F(WineWindow, FaultShowsTheBoxAndEndsWithTheCodeOnceConfirmed) {
    const std::string probe = Helper("fault_box_probe.exe");
    const std::string facts = Helper("message_box_facts.exe");
    if (probe.empty() || facts.empty()) {
        GTEST_SKIP() << "C2L_WINDOWS_TEST_HELPERS names no folder of the Windows helpers";
    }
    struct Case {
        const char* kind;
        const char* name;
        unsigned code;
    };
    const Case cases[] = {
        {"access", "EXCEPTION_ACCESS_VIOLATION", 0xC0000005u},
        {"divide", "EXCEPTION_INT_DIVIDE_BY_ZERO", 0xC0000094u},
        {"illegal", "EXCEPTION_ILLEGAL_INSTRUCTION", 0xC000001Du},
        {"breakpoint", "EXCEPTION_BREAKPOINT", 0x80000003u},
    };
    constexpr const char* kBox = "Windows exception";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(driver_->WaitForWindowGone(kTitle, 30000)) << "an earlier window stays";
        auto child = StartWindows({probe, c.kind});
        ASSERT_TRUE(driver_->WaitForWindow(kBox, kWindowTimeoutMs)) << "no box appeared";
        std::optional<ChildResult> shown = StartWindows({facts, kBox})->Wait(kWindowTimeoutMs);
        ASSERT_TRUE(shown.has_value());
        EXPECT_NE(shown->out.find("owner: " + std::string(kTitle) + "\n"), std::string::npos)
            << shown->out;
        EXPECT_NE(shown->out.find("Static: " + std::string(c.name) + "\n"), std::string::npos)
            << shown->out;
        EXPECT_NE(shown->out.find("Button: OK\n"), std::string::npos) << shown->out;
        EXPECT_EQ(shown->out.find("Button: ", shown->out.find("Button: ") + 1), std::string::npos)
            << "more than one button: " << shown->out;
        EXPECT_EQ(shown->out.find("Icon"), std::string::npos) << shown->out;
        EXPECT_TRUE(child->Running()) << "the process ended before the box was confirmed";

        driver_->PressKey("Return");
        std::optional<ChildResult> result = child->Wait(30000);
        ASSERT_TRUE(result.has_value()) << "OK did not end the process";
        EXPECT_TRUE(result->exited);
        EXPECT_EQ(result->status, static_cast<int>(c.code & 0xFF)) << result->err;
        EXPECT_EQ(result->err, std::string("cube2latlon: fatal exception: ") + c.name + "\n");
        EXPECT_EQ(result->out, "exit handlers ran\n");
        EXPECT_TRUE(driver_->WaitForWindowGone(kBox, 30000));
    }
}

// Ctrl+C in the console the converter was started from (Wine turns SIGINT into
// the console's Ctrl+C event) in the middle of a save: the console handler
// removes the half-written temporary and the old OUTPUT stays.
TEST_F(WineWindow, CtrlCDuringTheConverterSaveLeavesTheOldOutput) {
    // The converter's exe: C2L_WINDOWS_CONVERTER, else beside the window program's.
    const std::string exe = std::getenv("C2L_WINDOWS_PROGRAM");
    const char* named = std::getenv("C2L_WINDOWS_CONVERTER");
    const std::string convert = InstallProgramCopy(
        folder_, (named != nullptr ? std::string(named)
                                   : exe.substr(0, exe.rfind('/') + 1) + "cube2latlon-convert.exe")
                     .c_str());
    WritePng(*MakeTestCross(64), elsewhere_ / "cross.png");
    WriteFile(elsewhere_ / "out.png", "an earlier panorama");
    const std::vector<std::string> names_before = NamesIn(elsewhere_.Path());
    ChildProcess child(
        {C2L_WINE_RUN, convert, "cross.png", "out.png", "--width", "8192", "--compression", "9"},
        elsewhere_.Path(), {{"DISPLAY", ""}});
    bool saw_temporary = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!saw_temporary && child.Running() && std::chrono::steady_clock::now() < deadline) {
        for (const std::string& name : NamesIn(elsewhere_.Path())) {
            saw_temporary = saw_temporary || name.rfind(".out.png.", 0) == 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(saw_temporary) << "the save's temporary never appeared";
    child.Signal(SIGINT);
    std::optional<ChildResult> result = child.Wait(120000);
    ASSERT_TRUE(result.has_value()) << "Ctrl+C did not end the converter";
    // STATUS_CONTROL_C_EXIT, of which Linux sees the low byte.
    EXPECT_EQ(result->status, 0x3A) << result->err;
    EXPECT_EQ(ReadText(elsewhere_ / "out.png"), "an earlier panorama");
    EXPECT_EQ(NamesIn(elsewhere_.Path()), names_before);
}

}  // namespace
