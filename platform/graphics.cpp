// Opening and closing the graphics: the GLFW window with its OpenGL 1.1 context,
// the 2D drawing state, frame pacing, and presenting (Flip).
#define GLFW_EXPOSE_NATIVE_X11
#include "platform/graphics.h"

#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>

#include "base/clock.h"
#include "base/process.h"
#include "platform/application_title.h"
#include "platform/input_pump.h"
#include "platform/platform.h"
#include "platform/screen_saver.h"
#include "platform/window_placement.h"

namespace {

std::unique_ptr<TGraphics> g_graphics;

// The window system's sentence for the last failure while opening the graphics.
std::string g_graphics_failure;

// GLFW reports every failure here, with a sentence naming its part ("X11: ...",
// "GLX: ..."); the first of an opening is kept, since what follows it tends to
// be its consequence.
void OnGlfwError(int code, const char* description) {
    (void)code;
    if (g_graphics_failure.empty() && description != nullptr) g_graphics_failure = description;
}

// Ends a failed opening, keeping reason unless the window system gave its own.
bool FailOpening(const char* reason) {
    if (g_graphics_failure.empty()) g_graphics_failure = reason;
    return false;
}

// The desktop the window is centred on: the primary monitor, else the root window.
void DesktopRectangle(int& left, int& top, int& right, int& bottom) {
    left = top = right = bottom = 0;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        if (const GLFWvidmode* mode = glfwGetVideoMode(monitor)) {
            glfwGetMonitorPos(monitor, &left, &top);
            right = left + mode->width;
            bottom = top + mode->height;
            return;
        }
    }
    if (Display* display = glfwGetX11Display()) {
        right = DisplayWidth(display, DefaultScreen(display));
        bottom = DisplayHeight(display, DefaultScreen(display));
    }
}

// Step 9 of opening: both buffers cleared to black.
void ClearBothBuffers(TGraphics& graphics) {
    for (int pass = 0; pass < 2; ++pass) {
        glClear(GL_COLOR_BUFFER_BIT);
        glfwSwapInterval(0);
        glfwSwapBuffers(graphics.window);
    }
}

// Keeps the GL driver loaded until the process ends. The driver holds caches in
// its own globals and frees them only at exit; unloaded when the window's display
// connection closes, it would leave those blocks unreachable, and the leak checker
// of the sanitizer builds reports them as the program's.
void KeepGlDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name != nullptr && (std::strstr(name, "_dri.so") != nullptr ||
                                    std::strstr(name, "libgallium") != nullptr)) {
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

void Present(int interval) {
    GLFWwindow* current = glfwGetCurrentContext();
    if (current == nullptr) return;
    glfwSwapInterval(interval);
    glfwSwapBuffers(current);
}

}  // namespace

TGraphics* ActiveGraphics() { return g_graphics.get(); }

bool GraphicsCurrent() {
    return g_graphics != nullptr && glfwGetCurrentContext() == g_graphics->window;
}

bool OpenGraphics(int width, int height, int depth, int hertz, int flags) {
    // Only a window is made (depth 0); the flags add nothing to the double-buffered
    // RGB format the program uses.
    (void)depth;
    (void)flags;
    CloseGraphics();
    g_graphics_failure.clear();
    glfwSetErrorCallback(OnGlfwError);
    if (width <= 0 || height <= 0) return FailOpening("no window size");
    if (!glfwInit()) return FailOpening("the window system could not be started");

    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);  // placed first, then shown
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
    glfwWindowHint(GLFW_RED_BITS, 8);
    glfwWindowHint(GLFW_GREEN_BITS, 8);
    glfwWindowHint(GLFW_BLUE_BITS, 8);
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 0);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_ACCUM_RED_BITS, 0);
    glfwWindowHint(GLFW_ACCUM_GREEN_BITS, 0);
    glfwWindowHint(GLFW_ACCUM_BLUE_BITS, 0);
    glfwWindowHint(GLFW_ACCUM_ALPHA_BITS, 0);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "Quenrode GLGraphics");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "Quenrode GLGraphics");

    GLFWwindow* window = glfwCreateWindow(width, height, ApplicationTitle(), nullptr, nullptr);
    if (window == nullptr) {
        glfwTerminate();
        return FailOpening("the window could not be made");
    }
    // A fixed frame: no sizing and, with minimum = maximum, nothing to maximise to.
    glfwSetWindowSizeLimits(window, width, height, width, height);
    int desktop_left, desktop_top, desktop_right, desktop_bottom;
    DesktopRectangle(desktop_left, desktop_top, desktop_right, desktop_bottom);
    const TWindowOrigin origin = CentredWindowOrigin(desktop_right - desktop_left,
                                                     desktop_bottom - desktop_top, width, height);
    glfwSetWindowPos(window, desktop_left + origin.left, desktop_top + origin.top);
    glfwShowWindow(window);

    g_graphics = std::make_unique<TGraphics>();
    TGraphics& graphics = *g_graphics;
    graphics.window = window;
    glfwGetFramebufferSize(window, &graphics.width, &graphics.height);
    glfwMakeContextCurrent(window);
    if (glfwGetCurrentContext() != window) {
        CloseGraphics();
        return FailOpening("the OpenGL context could not be made current");
    }
    KeepGlDriverLoaded();
    try {
        SetUp2DState(graphics);
        ClearBothBuffers(graphics);
    } catch (...) {
        // An error while setting up (the font's memory) leaves nothing open.
        CloseGraphics();
        return FailOpening("the drawing state could not be set up");
    }
    graphics.pacing = StartFramePacing(hertz, MillisecondClock());
    HoldOffScreenSaver(glfwGetX11Display());
    StartInputRecording(window);

    static bool close_registered = false;
    if (!close_registered) {
        close_registered = true;
        AddExitHandler(CloseGraphics);
    }
    g_graphics_failure.clear();
    return true;
}

std::string GraphicsFailure() { return g_graphics_failure; }

void CloseGraphics() {
    if (g_graphics == nullptr) return;
    StopInputRecording();
    ReleaseScreenSaver();
    // The glyph textures go with the context.
    g_graphics->state.image_font.reset();
    glfwDestroyWindow(g_graphics->window);
    g_graphics.reset();
    glfwTerminate();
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
