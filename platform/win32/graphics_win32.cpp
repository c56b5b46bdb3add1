// Opening and closing the graphics on Windows: the window class "Quenrode
// GLGraphics", the fixed-frame window centred on the desktop, the pixel format,
// the WGL context, the 2D drawing state, frame pacing and presenting (Flip).
#include <windows.h>

#include <cstdlib>
#include <string>

#include "base/clock.h"
#include "base/process.h"
#include "platform/application_title.h"
#include "platform/gl_headers.h"
#include "platform/graphics.h"
#include "platform/platform.h"
#include "platform/win32/window_messages_win32.h"
#include "platform/window_placement.h"

struct TWin32Window {
    HWND window = nullptr;
    HDC device = nullptr;
    HGLRC context = nullptr;
};

namespace {

constexpr char kWindowClass[] = "Quenrode GLGraphics";
constexpr DWORD kWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

std::unique_ptr<TGraphics> g_graphics;
TWin32Window g_native;
std::string g_graphics_failure;

bool FailOpening(const char* reason) {
    g_graphics_failure = reason;
    return false;
}

// Once per process; a registration that fails ends the process at once.
void RegisterWindowClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSA window_class{};
    window_class.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = GraphicsWindowProc;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    window_class.lpszClassName = kWindowClass;
    if (RegisterClassA(&window_class) == 0) std::_Exit(-1);
    registered = true;
}

// RGBA into a double-buffered window, no alpha, depth, stencil or
// accumulation. 24 colour bits: the panorama is shown with its exact bytes.
bool SetPixelFormatOn(HDC device) {
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    format.iLayerType = PFD_MAIN_PLANE;
    const int chosen = ChoosePixelFormat(device, &format);
    if (chosen == 0) return false;
    SetPixelFormat(device, chosen, &format);
    return true;
}

// The extension is looked up at every present, and skipped when absent.
void SetSwapInterval(int interval) {
    using SwapIntervalFunction = BOOL(WINAPI*)(int);
    // Through void (*)(): the way a looked-up function is cast to its own type.
    const auto set_interval = reinterpret_cast<SwapIntervalFunction>(
        reinterpret_cast<void (*)()>(wglGetProcAddress("wglSwapIntervalEXT")));
    if (set_interval != nullptr) set_interval(interval);
}

void Present(int interval) {
    if (wglGetCurrentContext() == nullptr || g_graphics == nullptr) return;
    SetSwapInterval(interval);
    SwapBuffers(g_native.device);
}

void ClearBothBuffers() {
    for (int pass = 0; pass < 2; ++pass) {
        glClear(GL_COLOR_BUFFER_BIT);
        Present(0);
    }
}

void DestroyNative() {
    if (g_native.context != nullptr) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(g_native.context);
    }
    if (g_native.window != nullptr) DestroyWindow(g_native.window);
    g_native = {};
}

}  // namespace

TGraphics* ActiveGraphics() { return g_graphics.get(); }

bool GraphicsCurrent() {
    return g_graphics != nullptr && g_native.context != nullptr &&
           wglGetCurrentContext() == g_native.context;
}

bool OpenGraphics(int width, int height, int depth, int hertz, int flags) {
    // Only a window is made (depth 0); the flags add nothing to the format.
    (void)depth;
    (void)flags;
    CloseGraphics();
    g_graphics_failure.clear();
    if (width <= 0 || height <= 0) return FailOpening("no window size");
    RegisterWindowClass();

    RECT desktop;
    GetWindowRect(GetDesktopWindow(), &desktop);
    const TWindowOrigin origin = CentredWindowOrigin(desktop.right, desktop.bottom, width, height);
    RECT frame{origin.left, origin.top, origin.left + width, origin.top + height};
    AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
    const HWND window =
        CreateWindowExA(0, kWindowClass, ApplicationTitle(), kWindowStyle, frame.left, frame.top,
                        frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                        GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr) return FailOpening("the window could not be made");
    g_native.window = window;
    RECT client;
    GetClientRect(window, &client);
    g_native.device = GetDC(window);
    if (!SetPixelFormatOn(g_native.device)) {
        DestroyNative();
        return FailOpening("no pixel format matches");
    }
    g_native.context = wglCreateContext(g_native.device);
    ShowWindow(window, SW_SHOWNORMAL);
    if (g_native.context == nullptr || !wglMakeCurrent(g_native.device, g_native.context)) {
        DestroyNative();
        return FailOpening("the OpenGL context could not be made current");
    }

    g_graphics = std::make_unique<TGraphics>();
    TGraphics& graphics = *g_graphics;
    graphics.window = &g_native;
    graphics.width = client.right - client.left;
    graphics.height = client.bottom - client.top;
    try {
        SetUp2DState(graphics);
        ClearBothBuffers();
    } catch (...) {
        // An error while setting up (the font's memory) leaves nothing open.
        CloseGraphics();
        return FailOpening("the drawing state could not be set up");
    }
    graphics.pacing = StartFramePacing(hertz, MillisecondClock());
    // The display stays on while the window is open, whoever has the focus.
    SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
    StartInputRecording(window);

    static bool close_registered = false;
    if (!close_registered) {
        close_registered = true;
        AddExitHandler(CloseGraphics);
    }
    return true;
}

std::string GraphicsFailure() { return g_graphics_failure; }

void CloseGraphics() {
    if (g_graphics == nullptr) return;
    StopInputRecording();
    SetThreadExecutionState(ES_CONTINUOUS);
    // The glyph textures go with the context.
    g_graphics->state.image_font.reset();
    g_graphics.reset();
    DestroyNative();
}

void Flip(int sync) {
    TGraphics* graphics = ActiveGraphics();
    if (graphics == nullptr) return;
    if (sync < 0) {
        const int32_t wait = NextFrameWait(graphics->pacing, MillisecondClock());
        if (wait > 0) SleepMilliseconds(wait);
        Present(0);
    } else {
        Present(sync == 0 ? 0 : 1);
    }
}
