// Both programs started under nohup, so a hang-up reaches them ignored: a
// SIGHUP sent in the middle of the job leaves it running to the end, and the
// panorama is written. cube2latlon runs in a real window on the private Xvfb
// server and stays in its viewer until Escape.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "image/loader.h"
#include "tests/support/child_process.h"
#include "tests/support/cross_fixtures.h"
#include "tests/support/x_window.h"
#include "tests/support/xvfb_display.h"

namespace {

constexpr const char* kNohup = "/usr/bin/nohup";
constexpr const char* kTitle = "Quenrode Application";

// Waits up to timeout_ms until test holds.
template <typename Test>
bool WaitUntil(Test test, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!test()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Whether path holds a PNG of the given size that the decoder chain accepts.
bool IsPanorama(const std::string& path, int width) {
    LoadFailure failure;
    const PixmapRef panorama = LoadPixmapFromUrl(path, &failure);
    return panorama != nullptr && panorama->width == width && panorama->height == width / 2;
}

class IgnoredHangup : public ::testing::Test {
  protected:
    void SetUp() override {
        if (access(kNohup, X_OK) != 0) GTEST_SKIP() << "no " << kNohup;
        InstallPixmapLoaders();
    }
    ScratchDir folder_;
};

TEST_F(IgnoredHangup, TheConverterFinishesItsSave) {
    WritePng(*MakeTestCross(64), folder_ / "cross.png");
    ChildProcess child(
        {kNohup, C2L_CONVERT_PATH, "cross.png", "out.png", "--width", "4096", "--compression", "9"},
        folder_.Path());
    // A hang-up while the save is under way: the temporary beside out.png exists.
    const bool saving = WaitUntil(
        [&] {
            for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
                if (entry.path().filename().string().rfind(".out.png.", 0) == 0) return true;
            }
            return !child.Running();
        },
        300000);
    ASSERT_TRUE(saving && child.Running()) << "the save's temporary never appeared";
    child.Signal(SIGHUP);
    const std::optional<ChildResult> result = child.Wait(300000);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->exited) << "ended by signal " << result->status;
    EXPECT_EQ(result->status, 0) << result->err;
    EXPECT_TRUE(IsPanorama(folder_ / "out.png", 4096));
}

TEST_F(IgnoredHangup, TheWindowProgramFinishesAndStaysInItsViewer) {
    const std::string display = TestDisplay();
    if (display.empty()) GTEST_SKIP() << "Xvfb is not available";
    XWindowDriver driver(display);
    ASSERT_TRUE(driver.Connected());
    const std::string program = InstallProgramCopy(folder_, C2L_PROGRAM_PATH);
    // Large enough that loading it keeps the program busy after its window opens.
    WritePng(*MakeTestCross(512), folder_ / "cubemap1.png", 0);
    ChildProcess child({kNohup, program}, folder_.Path(), {{"DISPLAY", display}});
    ASSERT_TRUE(driver.WaitForWindow(kTitle, 30000)) << "no window appeared";
    child.Signal(SIGHUP);
    ASSERT_TRUE(
        WaitUntil([&] { return PathExists(folder_ / "latlon.png") || !child.Running(); }, 120000));
    ASSERT_TRUE(child.Running()) << "the hang-up ended the program";
    EXPECT_TRUE(IsPanorama(folder_ / "latlon.png", 2048));
    EXPECT_TRUE(driver.WindowExists(kTitle));
    driver.PressKey("Escape");
    const std::optional<ChildResult> result = child.Wait(30000);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->exited) << "ended by signal " << result->status;
    EXPECT_EQ(result->status, 0) << result->err;
}

}  // namespace
