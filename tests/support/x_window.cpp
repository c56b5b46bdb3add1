// Xlib and XTEST calls behind XWindowDriver.
#include "tests/support/x_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// A window that goes away while the tree is walked (a program that has just
// ended; Wine destroys its windows after the process) fails the query with
// BadWindow: it is then simply not the window looked for. Any other error ends
// the test program, as Xlib's own handler would.
int OnXError(Display* display, XErrorEvent* error) {
    // Returning lets Xlib carry on: the request that hit the vanished window reports failure to
    // its caller, as when XQueryTree then returns 0.
    if (error->error_code == BadWindow) return 0;
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s (request %d)\n", text, error->request_code);
    std::exit(1);
}

}  // namespace

XWindowDriver::XWindowDriver(const std::string& display) {
    // The handler is process-wide and set before the display opens, so errors from the very first
    // requests already pass through it.
    XSetErrorHandler(OnXError);
    // XOpenDisplay gives null when the server cannot be reached; Connected() reports that, and the
    // other methods expect a connection.
    display_ = XOpenDisplay(display.c_str());
}

XWindowDriver::~XWindowDriver() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

unsigned long XWindowDriver::FindWindow(unsigned long root, const std::string& title) {
    char* name = nullptr;
    // Depth first, the window itself is tried before its children; the fetched name is freed
    // whether or not it matches.
    if (XFetchName(display_, root, &name) != 0 && name != nullptr) {
        const bool match = title == name;
        XFree(name);
        XWindowAttributes attributes;
        // A window with the right title that is not viewable does not count, and its children are
        // still searched.
        if (match && XGetWindowAttributes(display_, root, &attributes) &&
            attributes.map_state == IsViewable) {
            return root;
        }
    }
    Window root_return, parent_return;
    Window* children = nullptr;
    unsigned int count = 0;
    // A failed query, such as on a window destroyed meanwhile, ends only this branch with 0 and
    // the walk goes on.
    if (XQueryTree(display_, root, &root_return, &parent_return, &children, &count) == 0) {
        return 0;
    }
    unsigned long found = 0;
    // The loop stops at the first child whose subtree yields a match, taking children in the order
    // XQueryTree lists them.
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        found = FindWindow(children[i], title);
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

bool XWindowDriver::WaitForWindow(const std::string& title, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        // window_ is what Facts, PressKey, RequestClose and CaptureRgb act on; a search that runs
        // and finds nothing leaves it 0.
        window_ = FindWindow(DefaultRootWindow(display_), title);
        if (window_ != 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool XWindowDriver::WindowExists(const std::string& title) {
    // Unlike WaitForWindow this leaves window_ unchanged.
    return FindWindow(DefaultRootWindow(display_), title) != 0;
}

bool XWindowDriver::WaitForWindowGone(const std::string& title, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The title is checked before the deadline, so a window already gone gives true even with a
    // timeout of 0.
    while (WindowExists(title)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

WindowFacts XWindowDriver::Facts() {
    WindowFacts facts;
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window_, &attributes);
    facts.width = attributes.width;
    facts.height = attributes.height;
    Window child;
    // Translating the window's origin (0, 0) into root coordinates gives its place on the screen
    // whatever its parent windows are.
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &facts.x, &facts.y,
                          &child);
    XClassHint hint;
    // XGetClassHint allocates both strings, so both are freed; class_name stays empty when the
    // window has no class hint.
    if (XGetClassHint(display_, window_, &hint) != 0) {
        facts.class_name = hint.res_class != nullptr ? hint.res_class : "";
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    XSizeHints sizes;
    long supplied = 0;
    // resizable stays true unless the hints supply both minimum and maximum sizes and they are
    // equal, e.g. min 640x480 with max 640x480 makes it false.
    if (XGetWMNormalHints(display_, window_, &sizes, &supplied) != 0 && (sizes.flags & PMinSize) &&
        (sizes.flags & PMaxSize)) {
        facts.resizable =
            !(sizes.min_width == sizes.max_width && sizes.min_height == sizes.max_height);
    }
    return facts;
}

void XWindowDriver::PressKey(const std::string& keysym_name) {
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym_name.c_str()));
    // Focus is set first so the faked key reaches this window; XSync then waits until the server
    // has handled all three requests.
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
}

void XWindowDriver::RequestClose() {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // The message type is WM_PROTOCOLS with WM_DELETE_WINDOW as its first datum, sent straight to
    // the window with no event mask.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window_, False, NoEventMask, &event);
    XSync(display_, False);
}

std::vector<uint8_t> XWindowDriver::CaptureRgb(int& width, int& height) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window_, &attributes);
    width = attributes.width;
    height = attributes.height;
    // The image is read from the window at its current size; if that fails an empty vector comes
    // back while width and height keep the window's size.
    XImage* image = XGetImage(display_, window_, 0, 0, width, height, AllPlanes, ZPixmap);
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    if (image == nullptr) {
        return {};
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            uint8_t* out = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            // The masked parts are shifted down by 16, 8 and 0, which takes whole bytes from a
            // pixel with red in bits 16 to 23, green 8 to 15 and blue 0 to 7, e.g. 0x336699 gives
            // 0x33, 0x66, 0x99.
            out[0] = (pixel & image->red_mask) >> 16;
            out[1] = (pixel & image->green_mask) >> 8;
            out[2] = pixel & image->blue_mask;
        }
    }
    XDestroyImage(image);
    return rgb;
}
