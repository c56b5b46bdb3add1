// The window operations the program is written against: the window and its
// input, drawing and presenting. Everything behind this header (GLFW, X11,
// OpenGL) stays in platform/; start-up, the program's end, signals and the clock
// are the windowless base's (base/process.h, base/clock.h).
#pragma once

#include <string>

#include "image/pixmap.h"

// Opens the window and its GL context; true on success. depth 0 asks for a
// window (not a full screen); flags as the program passes them (0).
bool OpenGraphics(int width, int height, int depth, int hertz, int flags);

// Why the last OpenGraphics failed, in one sentence from the window system
// (for example "X11: The DISPLAY environment variable is missing" or "GLX: No
// GLX display"); empty after a success.
std::string GraphicsFailure();

// Pumps window messages without waiting, then returns and clears the number of
// presses of key (Windows virtual-key code, Escape = 27) since the last call.
int TakeKeyHits(int key);

// Pumps window messages without waiting, then returns 1 (and clears it) when a
// close request arrived since the last call.
int TakeTerminateRequest();

// Draws pixmap unscaled with its top-left pixel at client pixel (x, y).
void DrawPixmap(const TPixmap& pixmap, int x, int y);

// Draws text with the built-in 8 x 16 font, pen at (x, y), in the drawing colour.
void PaintText(const std::string& text, float x, float y);

// Presents the back buffer. sync -1 paces to the rate given to OpenGraphics,
// 0 presents at once, 1 waits for the retrace.
void Flip(int sync);
