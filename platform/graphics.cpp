// Opening and closing the graphics: the GLFW window with its OpenGL 1.1 context,
// the 2D drawing state, frame pacing, and presenting (Flip).
#define GLFW_EXPOSE_NATIVE_X11
#include "platform/graphics.h"

#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>
#include <dlfcn.h>
#include <link.h>

#include <cmath>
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

void ApplyColor(const T2DState& state) {
    // The alpha byte is the held value times 255, truncated.
    glColor4ub(static_cast<GLubyte>(state.color_red), static_cast<GLubyte>(state.color_green),
               static_cast<GLubyte>(state.color_blue),
               static_cast<GLubyte>(state.color_alpha * 255.0f));
}

void SetColor(T2DState& state, int red, int green, int blue) {
    auto hold = [](int value) { return value < 0 ? 0 : value > 255 ? 255 : value; };
    state.color_red = hold(red);
    state.color_green = hold(green);
    state.color_blue = hold(blue);
    ApplyColor(state);
}

void SetAlpha(T2DState& state, float alpha) {
    state.color_alpha = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
    ApplyColor(state);
}

void SetClearColor(T2DState& state, int red, int green, int blue) {
    state.clscolor_red = red;
    state.clscolor_green = green;
    state.clscolor_blue = blue;
    glClearColor(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f);
}

void SetTransform(T2DState& state, float rotation, float scale_x, float scale_y) {
    state.tform_rot = rotation;
    state.tform_scale_x = scale_x;
    state.tform_scale_y = scale_y;
    const float radians = rotation * 3.14159265358979f / 180.0f;
    const float c = rotation == 0.0f ? 1.0f : std::cos(radians);
    const float s = rotation == 0.0f ? 0.0f : std::sin(radians);
    state.tform_ix = c * scale_x;
    state.tform_iy = -s * scale_y;
    state.tform_jx = s * scale_x;
    state.tform_jy = c * scale_y;
}

void SetViewport(TGraphics& graphics, int x, int y, int width, int height) {
    T2DState& state = graphics.state;
    state.viewport_x = x;
    state.viewport_y = y;
    state.viewport_w = width;
    state.viewport_h = height;
    if (x == 0 && y == 0 && width == graphics.width && height == graphics.height) {
        glDisable(GL_SCISSOR_TEST);
    } else {
        // GL counts window rows from the bottom.
        glScissor(x, graphics.height - y - height, width, height);
        glEnable(GL_SCISSOR_TEST);
    }
}

// Steps 8 and 9 of opening: projection and the 2D drawing state, then both
// buffers cleared to black.
void SetUpDrawing(TGraphics& graphics) {
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one client pixel, y grows downward.
    glOrtho(0, graphics.width, graphics.height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, graphics.width, graphics.height);

    T2DState& state = graphics.state;
    SetBlendMode(BLEND_MASK);
    SetColor(state, 255, 255, 255);
    SetAlpha(state, 1.0f);
    SetClearColor(state, 0, 0, 0);
    state.line_width = 1.0f;
    glLineWidth(1.0f);
    SetTransform(state, 0.0f, 1.0f, 1.0f);
    SetViewport(graphics, 0, 0, graphics.width, graphics.height);
    state.origin_x = state.origin_y = 0.0f;
    state.handle_x = state.handle_y = 0.0f;
    state.image_font = TImageFont::CreateDefault();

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

void SetBlendMode(int mode) {
    if (g_graphics == nullptr || g_graphics->state.blend_mode == mode) return;
    g_graphics->state.blend_mode = mode;
    switch (mode) {
        case BLEND_MASK:
            glDisable(GL_BLEND);
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GEQUAL, 0.5f);
            break;
        default:  // BLEND_SOLID
            glDisable(GL_BLEND);
            glDisable(GL_ALPHA_TEST);
            break;
    }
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
        SetUpDrawing(graphics);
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
