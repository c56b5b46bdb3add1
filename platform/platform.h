// The platform operations the program is written against: start-up, the window
// and its input, drawing, presenting, the clock and the program's end.
// Everything behind this header (GLFW, X11, OpenGL, signals) stays in platform/.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "image/pixmap.h"

// Start-up: makes the executable's directory current, sets the application title
// ("Quenrode Application"), installs the fault and termination-signal handlers.
// Called once, first thing in main.
void StartUp(int argc, char** argv);

// Exit handlers run newest first, by EndProgram, by the uncaught-error report and
// (the async-signal-safe ones) by the fault report.
void AddExitHandler(std::function<void()> handler);

// Registers an async-signal-safe cleanup that the fault and termination-signal
// handlers call before the process ends (for example removing a half-written file).
void AddSignalCleanup(void (*cleanup)());

// Runs the exit handlers and ends the process with status (0 unless the run
// decided otherwise). Never returns.
[[noreturn]] void EndProgram(int status = 0);

// Writes text to stderr (each character cut to 8 bits), runs the exit handlers
// and exits with status 255.
[[noreturn]] void ReportUncaughtError(const std::string& text);

// Milliseconds since an arbitrary start, 1 ms resolution, wrapping as int32.
int32_t MillisecondClock();

// Sleeps the calling thread for milliseconds (no-op for <= 0).
void SleepMilliseconds(int milliseconds);

// Opens the window and its GL context; true on success. depth 0 asks for a
// window (not a full screen); flags as the program passes them (0).
bool OpenGraphics(int width, int height, int depth, int hertz, int flags);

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
