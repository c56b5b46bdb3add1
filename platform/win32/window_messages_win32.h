// The window procedure and message pump of the Windows build, behind
// TakeKeyHits and TakeTerminateRequest. Internal to platform/.
#pragma once

#include <windows.h>

#include "platform/input_record.h"

// The window procedure of the window class: input first, then the window's
// own handling of the message.
LRESULT CALLBACK GraphicsWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Takes every waiting message without waiting (PeekMessageA, PM_REMOVE),
// translates and dispatches each. A pump started inside a pump returns at once.
void PumpMessages();

// Pending messages pumped unrecorded, then recording on from 0 for window.
void StartInputRecording(HWND window);
void StopInputRecording();

TInputRecord& InputRecord();
