// The window message pump behind TakeKeyHits and TakeTerminateRequest, and the
// cheap test that tells whether a pump could find anything.
//
// The window system's connection raises SIGIO whenever bytes arrive on it; the
// handler only sets a flag. A pump is needed when that flag is set or when Xlib
// already holds events read during other calls. Testing those two words costs
// nothing next to a system call, so the per-pixel Escape test stays cheap while an
// Escape press that reached the program is still seen before the next pixel.
#pragma once

#include <atomic>

#include "platform/input_record.h"

struct GLFWwindow;

namespace input_detail {
extern std::atomic<bool> connection_signalled;
extern const int* queued_events;  // Xlib's event queue length (read only between Xlib calls)
}  // namespace input_detail

// True when a pump may find messages. False positives are harmless; there are no
// false negatives while the window is open.
inline bool InputMayBePending() {
    return input_detail::connection_signalled.load(std::memory_order_relaxed) ||
           *input_detail::queued_events > 0;
}

// Takes every waiting window message without waiting and records the input in
// it. A pump started inside a pump returns at once; nothing happens with no window.
void PumpMessages();

// The input record the window's events go to.
TInputRecord& InputRecord();

// Connects window's events to the input record and turns on the connection
// signal; pending messages are pumped unrecorded, then recording starts from 0.
void StartInputRecording(GLFWwindow* window);

// Stops recording and the connection signal.
void StopInputRecording();
