// Drives a program's window from outside for end-to-end tests: finds it by
// title, presses keys through the XTEST extension, asks it to close the way a
// window manager does, and reads back what it shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WindowFacts {
    int x = 0, y = 0;           // client area's top-left on the screen
    int width = 0, height = 0;  // client size
    std::string class_name;     // WM_CLASS class part
    bool resizable = true;      // false when the size hints fix min = max
};

class XWindowDriver {
  public:
    explicit XWindowDriver(const std::string& display);
    ~XWindowDriver();
    bool Connected() const { return display_ != nullptr; }

    // Waits up to timeout_ms for a viewable window with this title.
    bool WaitForWindow(const std::string& title, int timeout_ms);
    // Whether a window with this title still exists (queried afresh).
    bool WindowExists(const std::string& title);
    // Waits up to timeout_ms until no window has this title: after its program ended,
    // the server destroys the window once it has handled the disconnect.
    bool WaitForWindowGone(const std::string& title, int timeout_ms);
    WindowFacts Facts();

    // Focuses the window and presses and releases the key (an X keysym name, e.g. "Escape").
    void PressKey(const std::string& keysym_name);
    // Sends WM_DELETE_WINDOW, as a window manager does for the close box or Alt+F4.
    void RequestClose();
    // The client area as RGB bytes, row 0 at the top.
    std::vector<uint8_t> CaptureRgb(int& width, int& height);

  private:
    unsigned long FindWindow(unsigned long root, const std::string& title);

    struct _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
};
