// The real cube2latlon executable in a real window on a private Xvfb server,
// driven from outside: the window it opens, the panorama and time it shows,
// Escape and close requests during the pass and in the viewer.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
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

class WindowedRun : public ::testing::Test {
  protected:
    void SetUp() override {
        display_ = TestDisplay();
        if (display_.empty()) {
            C2L_MISSING_PART("X server: " + TestDisplayFailure());
        }
        InstallPixmapLoaders();
        program_ = InstallProgramCopy(folder_, C2L_PROGRAM_PATH);
        driver_ = std::make_unique<XWindowDriver>(display_);
        ASSERT_TRUE(driver_->Connected());
    }

    std::unique_ptr<ChildProcess> Start() {
        auto child = std::make_unique<ChildProcess>(
            std::vector<std::string>{program_}, elsewhere_.Path(),
            std::map<std::string, std::string>{{"DISPLAY", display_}});
        EXPECT_TRUE(driver_->WaitForWindow(kTitle, 30000)) << "no window appeared";
        return child;
    }

    bool WaitForFile(const std::string& path, int timeout_ms) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            if (PathExists(path)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // A cross large enough that loading it keeps the program busy for a while.
    void WriteLargeCross() { WritePng(*MakeTestCross(1024), folder_ / "cubemap1.png", 0); }

    std::string display_;
    ScratchDir folder_;
    ScratchDir elsewhere_;
    std::string program_;
    std::unique_ptr<XWindowDriver> driver_;
};

// Whether glyph g has ink at (column, row) in the built-in font table.
bool GlyphInk(int glyph, int column, int row) {
    return (BuiltInFontTable()[row * kFontGlyphCount + glyph] >> column) & 1;
}

// Reads the time text off the screen: cell k holds digit glyph k, where every
// pixel is either the panorama's or white, and white exactly on the glyph's ink.
// Returns the digits, or "?" at the first cell that matches no character.
std::string ReadTimeText(const std::vector<uint8_t>& screen, int screen_width,
                         const TPixmap& panorama) {
    std::string text;
    for (int cell = 0; cell < 16; ++cell) {
        int matched = -1;
        for (char c : std::string("0123456789-")) {
            bool all = true;
            for (int row = 0; row < 16 && all; ++row) {
                for (int column = 0; column < 8 && all; ++column) {
                    const int x = cell * 8 + column;
                    const uint8_t* shown =
                        &screen[(static_cast<size_t>(row) * screen_width + x) * 3];
                    const uint32_t under = ReadPixel(panorama, x, row);
                    const bool white = shown[0] == 255 && shown[1] == 255 && shown[2] == 255;
                    const bool is_panorama = shown[0] == ((under >> 16) & 0xFF) &&
                                             shown[1] == ((under >> 8) & 0xFF) &&
                                             shown[2] == (under & 0xFF);
                    all = GlyphInk(CharToGlyph(c), column, row) ? white : is_panorama;
                }
            }
            if (all) {
                matched = c;
                break;
            }
        }
        if (matched < 0) {
            break;
        }
        text += static_cast<char>(matched);
    }
    return text;
}

TEST_F(WindowedRun, OpensCentredFixedWindowAndShowsPanoramaWithTime) {
    WritePng(*MakeTestCross(64), folder_ / "cubemap1.png");
    auto child = Start();
    const WindowFacts facts = driver_->Facts();
    EXPECT_EQ(facts.width, 2048);
    EXPECT_EQ(facts.height, 1024);
    EXPECT_EQ(facts.x, 2560 / 2 - 2048 / 2);  // centred on the 2560 x 1600 test screen
    EXPECT_EQ(facts.y, 1600 / 2 - 1024 / 2);
    EXPECT_EQ(facts.class_name, "Quenrode GLGraphics");
    EXPECT_FALSE(facts.resizable);

    ASSERT_TRUE(WaitForFile(folder_ / "latlon.png", 60000));

    PixmapRef source = LoadPixmapFromUrl(folder_ / "cubemap1.png");
    PixmapRef expected = ExpectedPanorama(*source);
    PixmapRef written = LoadPixmapFromUrl(folder_ / "latlon.png");
    ASSERT_TRUE(written);
    EXPECT_EQ(FirstDifference(*written, *expected), -1);

    // The viewer presents shortly after the save: read the screen until it shows the
    // panorama with the time, or the deadline passes (then the last reading is judged).
    int width = 0;
    int height = 0;
    std::string time_text;
    long long wrong = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        ASSERT_TRUE(child->Running());
        const std::vector<uint8_t> screen = driver_->CaptureRgb(width, height);
        ASSERT_EQ(width, 2048);
        ASSERT_EQ(height, 1024);
        time_text = ReadTimeText(screen, width, *expected);
        const int text_cells = static_cast<int>(time_text.size());
        wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (y < 16 && x < 8 * text_cells) {
                    continue;  // checked glyph by glyph by ReadTimeText
                }
                const uint32_t want = ReadPixel(*expected, x, y);
                const uint8_t* shown = &screen[(static_cast<size_t>(y) * width + x) * 3];
                wrong += shown[0] != ((want >> 16) & 0xFF) || shown[1] != ((want >> 8) & 0xFF) ||
                         shown[2] != (want & 0xFF);
            }
        }
        if (!time_text.empty() && wrong == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    ASSERT_FALSE(time_text.empty()) << "no time digits at the top-left corner";
    EXPECT_NE(time_text[0], '-');
    EXPECT_EQ(wrong, 0) << "pixels that differ from the panorama outside the time";

    driver_->PressKey("Escape");
    std::optional<ChildResult> result = child->Wait(10000);
    ASSERT_TRUE(result.has_value()) << "Escape did not end the viewer";
    EXPECT_TRUE(result->exited);
    EXPECT_EQ(result->status, 0) << result->err;
    EXPECT_TRUE(driver_->WaitForWindowGone(kTitle, 10000));
}

TEST_F(WindowedRun, CloseRequestEndsTheViewerAndWindowStaysUntilThen) {
    WritePng(*MakeTestCross(32), folder_ / "cubemap1.png");
    auto child = Start();
    ASSERT_TRUE(WaitForFile(folder_ / "latlon.png", 60000));
    driver_->RequestClose();
    std::optional<ChildResult> result = child->Wait(10000);
    ASSERT_TRUE(result.has_value()) << "close request did not end the viewer";
    EXPECT_TRUE(result->exited);
    EXPECT_EQ(result->status, 0) << result->err;
}

TEST_F(WindowedRun, EscapeBeforeThePassEndsWithoutWriting) {
    WriteLargeCross();
    WriteFile(folder_ / "latlon.png", "an earlier panorama");
    auto child = Start();
    // Once the source is open the window is fully set up and recording keys.
    ASSERT_TRUE(child->WaitUntilOpen(folder_ / "cubemap1.png", 30000));
    driver_->PressKey("Escape");  // arrives while the large source is still loading
    std::optional<ChildResult> result = child->Wait(60000);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->exited);
    EXPECT_EQ(result->status, 0) << result->err;
    EXPECT_EQ(ReadText(folder_ / "latlon.png"), "an earlier panorama");
}

TEST_F(WindowedRun, CloseRequestDuringThePassDoesNotInterruptIt) {
    WriteLargeCross();
    auto child = Start();
    ASSERT_TRUE(child->WaitUntilOpen(folder_ / "cubemap1.png", 30000));
    driver_->RequestClose();  // pending through loading, the pass and the save
    std::optional<ChildResult> result = child->Wait(60000);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->exited);
    EXPECT_EQ(result->status, 0) << result->err;
    PixmapRef written = LoadPixmapFromUrl(folder_ / "latlon.png");
    ASSERT_TRUE(written) << "the pass was interrupted: no panorama";
    PixmapRef source = LoadPixmapFromUrl(folder_ / "cubemap1.png");
    EXPECT_EQ(FirstDifference(*written, *ExpectedPanorama(*source)), -1);
}

}  // namespace
