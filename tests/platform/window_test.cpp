// The real window under a private Xvfb server with Mesa's GL: placement, title
// and class, black buffers, exact pixmap pixels, text ink, presenting, and keys
// and close requests sent through the X server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "platform/font.h"
#include "platform/graphics.h"
#include "platform/platform.h"
#include "tests/support/required_parts.h"
#include "tests/support/xvfb_server.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace {

constexpr int kWidth = 2048;
constexpr int kHeight = 1024;
// The key code TakeKeyHits is asked about in the Escape tests.
constexpr int kEscape = 27;

// Shared by every test in the suite; it is null when the server could not start, and then each
// SetUp reports g_failure instead.
TXvfbServer* g_server = nullptr;
std::string g_failure;  // why the server could not be started

// Client pixels as RGB bytes, row 0 at the top.
std::vector<uint8_t> ReadClient(GLenum buffer, int x = 0, int y = 0, int width = kWidth,
                                int height = kHeight) {
    // The byte count is computed in size_t; three bytes per pixel to match GL_RGB below.
    std::vector<uint8_t> bottom_up(static_cast<size_t>(width) * height * 3);
    glReadBuffer(buffer);
    // Packs rows with no padding, so row r starts at r * width * 3. The default alignment of 4
    // would pad a 5-pixel, 15-byte row to 16 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts rows from the bottom, so a region y rows from the top starts at kHeight - y -
    // height. For example, y = 0 and height = 20 reads GL rows 1004 to 1023.
    glReadPixels(x, kHeight - y - height, width, height, GL_RGB, GL_UNSIGNED_BYTE,
                 bottom_up.data());
    std::vector<uint8_t> top_down(bottom_up.size());
    const size_t row = static_cast<size_t>(width) * 3;
    for (int r = 0; r < height; ++r) {
        // Reverses the row order so that row 0 of the result is the top row of the client area.
        std::memcpy(&top_down[r * row], &bottom_up[(height - 1 - r) * row], row);
    }
    return top_down;
}

// Calls step until it returns true, pumping nothing itself; false after 5 s.
bool Eventually(const std::function<bool()>& step) {
    const int32_t start = MillisecondClock();
    while (MillisecondClock() - start < 5000) {
        if (step()) return true;
        // Each step must pump events itself, for example through TakeTerminateRequest; the 2 ms
        // sleep only spaces out the polls.
        SleepMilliseconds(2);
    }
    return false;
}

bool RunQuietly(const std::string& command) {
    // The command's output is discarded; success means an exit status of zero.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Needs an open graphics context, because ActiveGraphics() is dereferenced.
Window WindowId() { return glfwGetX11Window(ActiveGraphics()->window); }

class WindowTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        g_server = new TXvfbServer;
        // The server is started once for the whole suite; if it fails, its failure text is kept
        // and the pointer is left null.
        if (!g_server->Start()) {
            g_failure = g_server->failure();
            delete g_server;
            g_server = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete g_server;
        g_server = nullptr;
    }

    void SetUp() override {
        // Without a server, the start failure is handed to C2L_MISSING_PART instead of opening
        // graphics.
        if (g_server == nullptr) C2L_MISSING_PART("X server: " + g_failure);
        // Every test gets a freshly opened 2048 x 1024 window, which TearDown closes again.
        ASSERT_TRUE(OpenGraphics(kWidth, kHeight, 0, 60, 0));
        observer_ = XOpenDisplay(nullptr);
        ASSERT_NE(observer_, nullptr);
    }
    void TearDown() override {
        // observer_ can still be null if the ASSERT in SetUp stopped it early; the observer is
        // closed before the graphics.
        if (observer_ != nullptr) XCloseDisplay(observer_);
        CloseGraphics();
    }

    // A second connection, as another program would see the window.
    Display* observer_ = nullptr;
};

TEST_F(WindowTest, OpensAFixedCentredWindowWithTitleAndClass) {
    ASSERT_NE(ActiveGraphics(), nullptr);
    EXPECT_EQ(ActiveGraphics()->width, kWidth);
    EXPECT_EQ(ActiveGraphics()->height, kHeight);
    EXPECT_TRUE(GraphicsCurrent());

    const Window window = WindowId();
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(observer_, window, &attributes));
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_EQ(attributes.width, kWidth);
    EXPECT_EQ(attributes.height, kHeight);
    int left = 0, top = 0;
    Window child;
    XTranslateCoordinates(observer_, window, DefaultRootWindow(observer_), 0, 0, &left, &top,
                          &child);
    // Centring on a 2560 x 1600 screen gives 1280 - 1024 = 256 and 800 - 512 = 288, the same as
    // the first case in the placement test.
    EXPECT_EQ(left, 2560 / 2 - kWidth / 2);
    EXPECT_EQ(top, 1600 / 2 - kHeight / 2);

    char* name = nullptr;
    ASSERT_TRUE(XFetchName(observer_, window, &name));
    EXPECT_STREQ(name, "Quenrode Application");
    XFree(name);
    XClassHint class_hint{};
    ASSERT_TRUE(XGetClassHint(observer_, window, &class_hint));
    EXPECT_STREQ(class_hint.res_class, "Quenrode GLGraphics");
    XFree(class_hint.res_name);
    XFree(class_hint.res_class);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(observer_, window, &hints, &supplied));
    // Both flags must be set, with minimum and maximum equal to the client size, so that a window
    // manager cannot resize the window.
    ASSERT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
    EXPECT_EQ(hints.min_width, kWidth);
    EXPECT_EQ(hints.max_width, kWidth);
    EXPECT_EQ(hints.min_height, kHeight);
    EXPECT_EQ(hints.max_height, kHeight);
}

TEST_F(WindowTest, BothBuffersStartBlackInTheMaskBlendMode) {
    for (GLenum buffer : {GL_FRONT, GL_BACK}) {
        const std::vector<uint8_t> pixels = ReadClient(buffer);
        size_t lit = 0;
        // Counts every nonzero colour byte; one lit byte in either buffer fails the test.
        for (uint8_t v : pixels) lit += v != 0;
        EXPECT_EQ(lit, 0u) << (buffer == GL_FRONT ? "front" : "back");
    }
    // And the window itself shows black.
    XSync(glfwGetX11Display(), False);
    XImage* shown = XGetImage(observer_, WindowId(), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    ASSERT_NE(shown, nullptr);
    int lit = 0;
    // Samples every third pixel in each direction, which is enough to catch a buffer that is not
    // black.
    for (int y = 0; y < kHeight; y += 3)
        for (int x = 0; x < kWidth; x += 3) lit += XGetPixel(shown, x, y) != 0;
    XDestroyImage(shown);
    EXPECT_EQ(lit, 0);

    // The starting state is mask blending: alpha test on, blending and scissor off.
    EXPECT_EQ(ActiveGraphics()->state.blend_mode, BLEND_MASK);
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(WindowTest, DrawPixmapPutsEveryPixelExactlyRowZeroOnTop) {
    const PixmapRef panorama = TPixmap::Create(kWidth, kHeight, PIXEL_RGB888, 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            WritePixel(
                *panorama, x, y,
                0xFF000000u | ((x & 0xFF) << 16) | ((y & 0xFF) << 8) | ((x >> 8) * 16 + (y >> 8)));
    // Snapshot used to prove that DrawPixmap leaves the source pixels untouched.
    const std::vector<uint8_t> before(panorama->pixels, panorama->pixels + panorama->capacity);

    DrawPixmap(*panorama, 0, 0);
    const std::vector<uint8_t> drawn = ReadClient(GL_BACK);
    size_t wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        wrong += std::memcmp(&drawn[static_cast<size_t>(y) * kWidth * 3], PixelPtr(*panorama, 0, y),
                             kWidth * 3) != 0;
    EXPECT_EQ(wrong, 0u) << "rows that differ";
    EXPECT_EQ(std::memcmp(before.data(), panorama->pixels, before.size()), 0) << "pixmap changed";
    // The blend mode in force before the call is in force after it.
    EXPECT_EQ(ActiveGraphics()->state.blend_mode, BLEND_MASK);
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
}

// A transparent RGBA pixmap and a grey one, placed so parts fall outside the
// client area: what lands inside is exact and opaque, the rest is dropped.
TEST_F(WindowTest, DrawPixmapAtAnOffsetClipsAtTheEdges) {
    const PixmapRef tile = TPixmap::Create(16, 8, PIXEL_RGBA8888, 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            WritePixel(*tile, x, y, (x * 16u) << 16 | (y * 32u) << 8 | 0x55);
    const PixmapRef grey = TPixmap::Create(6, 5, PIXEL_GREY8, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) PixelPtr(*grey, x, y)[0] = static_cast<uint8_t>(40 * y + x);

    const struct {
        const TPixmap* pixmap;
        int x, y;
    } placements[] = {{tile.get(), 2040, 1020},
                      {tile.get(), -4, -3},
                      {grey.get(), 100, 50},
                      {grey.get(), -2, 1021}};
    for (const auto& p : placements) {
        // Clears to black, so any pixel outside the pixmap must read back as 0.
        glClear(GL_COLOR_BUFFER_BIT);
        DrawPixmap(*p.pixmap, p.x, p.y);
        const std::vector<uint8_t> drawn = ReadClient(GL_BACK);
        for (int cy = 0; cy < kHeight; ++cy) {
            for (int cx = 0; cx < kWidth; ++cx) {
                const int i = cx - p.x, j = cy - p.y;
                const bool inside = i >= 0 && j >= 0 && i < p.pixmap->width && j < p.pixmap->height;
                // The expected value comes from ReadPixel and only its low 24 bits are compared,
                // so the alpha part of the transparent tile cannot change what is expected.
                const uint32_t expected = inside ? ReadPixel(*p.pixmap, i, j) & 0xFFFFFF : 0;
                const uint8_t* got = &drawn[(static_cast<size_t>(cy) * kWidth + cx) * 3];
                // Packs the read bytes as 0xRRGGBB to compare with the masked pixel.
                const uint32_t value = got[0] << 16 | got[1] << 8 | got[2];
                ASSERT_EQ(value, expected) << "client pixel " << cx << "," << cy
                                           << " for placement at " << p.x << "," << p.y;
            }
        }
    }
}

// Over a grey panorama, the text's ink is white exactly where the glyph bits are
// set, glyph k in columns 8k..8k+7, and every other pixel keeps the panorama.
TEST_F(WindowTest, PaintTextInksOnlyTheGlyphBits) {
    const PixmapRef panorama = TPixmap::Create(kWidth, kHeight, PIXEL_RGB888, 4);
    // A mid-grey of 0x60 in every byte, so both white ink and black are visible against it.
    std::memset(panorama->pixels, 0x60, panorama->capacity);
    const std::string text = "-2147483648 0123456789";
    for (int frame = 0; frame < 2; ++frame) {  // the second frame reuses the textures
        DrawPixmap(*panorama, 0, 0);
        // The expected ink for text[0] starts at column 0, so the leading \x01 and the trailing
        // \x80 must take up no space.
        PaintText(std::string("\x01") + text + "\x80", 0.0f,
                  0.0f);  // codes without glyphs are skipped
        // For 22 characters this is 192 columns: the text's 176 plus 16 more to check that nothing
        // is drawn after the last glyph; the 20 rows add 4 below the 16-row glyphs.
        const int columns = static_cast<int>(text.size()) * 8 + 16;
        const std::vector<uint8_t> drawn = ReadClient(GL_BACK, 0, 0, columns, 20);
        const uint8_t* table = BuiltInFontTable();
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < columns; ++x) {
                const int k = x / 8;
                bool ink = false;
                if (y < 16 && k < static_cast<int>(text.size())) {
                    // Row y of glyph g is the byte at y * kFontGlyphCount + g, and bit x % 8 gives
                    // column x % 8, so the lowest bit is the leftmost column.
                    ink = (table[y * kFontGlyphCount + CharToGlyph(text[k])] >> (x % 8)) & 1;
                }
                const uint8_t* got = &drawn[(static_cast<size_t>(y) * columns + x) * 3];
                const uint8_t expected = ink ? 255 : 0x60;
                ASSERT_TRUE(got[0] == expected && got[1] == expected && got[2] == expected)
                    << "pixel " << x << "," << y << " frame " << frame;
            }
        }
        // After painting, the texture of glyph '0' is nonzero; on the second pass the same glyphs
        // must draw identically.
        EXPECT_NE(ActiveGraphics()->state.image_font->glyphs[CharToGlyph('0')].texture, 0u);
    }
}

TEST_F(WindowTest, FlipShowsTheDrawnFrameInTheWindow) {
    const PixmapRef panorama = TPixmap::Create(kWidth, kHeight, PIXEL_RGB888, 4);
    uint8_t shade = 0x20;
    // Each sync value gets its own shade: 0x20, 0x50 and 0x80 in turn.
    for (int sync : {0, -1, 1}) {
        std::memset(panorama->pixels, shade, panorama->capacity);
        DrawPixmap(*panorama, 0, 0);
        Flip(sync);
        // What the window shows, as another program reads it from the server.
        XSync(glfwGetX11Display(), False);
        XImage* shown = XGetImage(observer_, WindowId(), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        ASSERT_NE(shown, nullptr);
        int wrong = 0;
        for (int y = 0; y < kHeight; y += 7)
            for (int x = 0; x < kWidth; x += 5)
                wrong += XGetPixel(shown, x, y) != (shade * 0x010101ul);
        XDestroyImage(shown);
        EXPECT_EQ(wrong, 0) << "sync " << sync;
        // Changing the shade each round makes a stale frame left by the previous Flip fail the
        // test.
        shade += 0x30;
    }
}

TEST_F(WindowTest, EscapeSentThroughTheServerIsSeenByTheKeyTest) {
    if (!RunQuietly("command -v xdotool")) C2L_MISSING_PART("xdotool is not installed");
    ASSERT_TRUE(Eventually([] {
        // TakeTerminateRequest serves only to pump events here; its result is ignored.
        TakeTerminateRequest();  // pumps until the window has the focus
        return glfwGetWindowAttrib(ActiveGraphics()->window, GLFW_FOCUSED) != 0;
    }));
    // No Escape may be counted before one is sent.
    EXPECT_EQ(TakeKeyHits(kEscape), 0);
    ASSERT_TRUE(RunQuietly("xdotool key Escape"));
    // Only the cheap check stands between the key test and the pump: this passes
    // only if the arriving bytes raised the connection signal.
    EXPECT_TRUE(Eventually([] { return TakeKeyHits(kEscape) == 1; }));
    // Taking the hits resets the count, so a second take sees 0.
    EXPECT_EQ(TakeKeyHits(kEscape), 0);

    ASSERT_TRUE(RunQuietly("xdotool key Escape Escape"));
    int hits = 0;
    // The two presses may be counted across several takes, so the hits are added up until they
    // reach 2.
    EXPECT_TRUE(Eventually([&] { return (hits += TakeKeyHits(kEscape)) == 2; }));
}

TEST_F(WindowTest, FocusMovingAwayDropsAnUnreadEscape) {
    if (!RunQuietly("command -v xdotool")) C2L_MISSING_PART("xdotool is not installed");
    GLFWwindow* window = ActiveGraphics()->window;
    ASSERT_TRUE(Eventually([&] {
        TakeTerminateRequest();
        return glfwGetWindowAttrib(window, GLFW_FOCUSED) != 0;
    }));
    ASSERT_TRUE(RunQuietly("xdotool key Escape"));
    // The observer takes the focus away from the window; GLFW sees this only after events are
    // pumped in the loop below.
    XSetInputFocus(observer_, None, RevertToNone, CurrentTime);
    XSync(observer_, False);
    ASSERT_TRUE(Eventually([&] {
        TakeTerminateRequest();
        return glfwGetWindowAttrib(window, GLFW_FOCUSED) == 0;
    }));
    // The Escape sent while the window had the focus but never taken is gone once the focus has
    // left.
    EXPECT_EQ(TakeKeyHits(kEscape), 0);
}

TEST_F(WindowTest, CloseRequestIsRecordedAndTheWindowStays) {
    Atom protocols = XInternAtom(observer_, "WM_PROTOCOLS", False);
    Atom delete_window = XInternAtom(observer_, "WM_DELETE_WINDOW", False);
    // A WM_DELETE_WINDOW client message, shaped as a window manager sends it to ask for a close.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = WindowId();
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(delete_window);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(observer_, WindowId(), False, NoEventMask, &event);
    XSync(observer_, False);

    // Pending until taken, taken once.
    EXPECT_TRUE(Eventually([] { return TakeTerminateRequest() == 1; }));
    EXPECT_EQ(TakeTerminateRequest(), 0);
    // Recording the request does not set GLFW's close flag, and the window stays mapped.
    EXPECT_FALSE(glfwWindowShouldClose(ActiveGraphics()->window));
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(observer_, WindowId(), &attributes));
    EXPECT_EQ(attributes.map_state, IsViewable);
}

// Without graphics the drawing, presenting and tests do nothing; a display that
// cannot be reached makes OpenGraphics return false and leaves nothing current.
TEST(NoGraphicsTest, EverythingIsHarmlessWithoutAWindow) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    // Display :65000 is expected to be unreachable, so opening must fail. DISPLAY is restored
    // afterwards, and an originally empty value is restored as unset.
    setenv("DISPLAY", ":65000", 1);
    EXPECT_FALSE(OpenGraphics(kWidth, kHeight, 0, 60, 0));
    EXPECT_EQ(ActiveGraphics(), nullptr);
    EXPECT_FALSE(GraphicsCurrent());
    if (saved.empty()) {
        unsetenv("DISPLAY");
    } else {
        setenv("DISPLAY", saved.c_str(), 1);
    }

    const PixmapRef pixmap = TPixmap::Create(4, 4, PIXEL_RGB888, 4);
    // With no active graphics, drawing, text, both Flip modes and the two takes must return
    // without effect.
    DrawPixmap(*pixmap, 0, 0);
    PaintText("123", 0.0f, 0.0f);
    Flip(-1);
    Flip(0);
    EXPECT_EQ(TakeKeyHits(kEscape), 0);
    EXPECT_EQ(TakeTerminateRequest(), 0);
}

}  // namespace
