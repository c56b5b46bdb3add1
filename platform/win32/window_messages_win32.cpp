// The window messages of the Windows build: the window procedure turns them
// into input events for the record, and the pump takes them from the queue.
//
// The per-pixel Escape test cannot pump every time: under Wine each queue call
// (PeekMessage, GetQueueStatus, GetInputState, MsgWaitForMultipleObjects) is a
// round trip to the Wine server, tens of microseconds or more, and there is no
// cheaper sign that something has arrived. So the key test pumps whenever a
// millisecond has passed since the last pump, read from the processor's time
// stamp counter. Even that read costs 20 to 30 ns in a virtual machine, as much
// as a vector pass spends on a pixel, so the counter is read only every
// kKeyTestsPerClockRead tests: a counter in memory in between. No message is
// lost: whatever arrived waits in the queue and is taken at the next pump, at
// most a millisecond and kKeyTestsPerClockRead pixels later, so Escape still
// ends the pass before anything is written.
#include "platform/win32/window_messages_win32.h"

#include <intrin.h>

#include <cstdint>

#include "platform/platform.h"

namespace {

TInputRecord g_record;
HWND g_window = nullptr;
bool g_pumping = false;

// Time stamp counter ticks in one millisecond, and when the key test pumps next.
uint64_t g_ticks_per_millisecond = 0;
uint64_t g_next_pump = 0;

// Key tests between two reads of the time stamp counter. The slowest pass (the
// plain one on a cross far beyond the caches, under Wine) spends well under a
// microsecond on a pixel, so the clock is still read every few tens of
// microseconds there; the fastest spends about 20 ns, so the read is 1/256 of a
// test. A loop that tests keys seldom (the viewer) pumps through
// TakeTerminateRequest, which pumps every time.
constexpr int kKeyTestsPerClockRead = 256;
int g_key_tests_until_clock_read = 1;

// How many time stamp counter ticks make a millisecond, measured against the
// performance counter over a few milliseconds.
uint64_t MeasureTicksPerMillisecond() {
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const uint64_t ticks_start = __rdtsc();
    do {
        QueryPerformanceCounter(&now);
    } while ((now.QuadPart - start.QuadPart) * 1000 < frequency.QuadPart * 4);
    const uint64_t ticks = __rdtsc() - ticks_start;
    const uint64_t milliseconds =
        static_cast<uint64_t>((now.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart);
    const uint64_t per_millisecond = ticks / (milliseconds > 0 ? milliseconds : 1);
    return per_millisecond > 0 ? per_millisecond : 1;
}

bool FromAnotherProcess(HWND other) {
    if (other == nullptr) return true;
    DWORD process = 0;
    GetWindowThreadProcessId(other, &process);
    return process != GetCurrentProcessId();
}

// The input layer's share of a message: its event, if any, into the record.
void RecordInput(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (wparam >= 1 && wparam <= 255) {
                const bool repeat = (lparam & (1 << 30)) != 0;
                g_record.Record(repeat ? InputEvent::KeyRepeat : InputEvent::KeyDown,
                                static_cast<int>(wparam));
            }
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (wparam >= 1 && wparam <= 255) {
                g_record.Record(InputEvent::KeyUp, static_cast<int>(wparam));
            }
            break;
        case WM_CLOSE:
            g_record.Record(InputEvent::AppTerminate);
            break;
        case WM_ACTIVATE: {
            const HWND other = reinterpret_cast<HWND>(lparam);
            if (!FromAnotherProcess(other)) break;
            if (LOWORD(wparam) == WA_INACTIVE) {
                g_record.Record(InputEvent::AppSuspend);
            } else if (HIWORD(wparam) == 0 && !IsIconic(window)) {
                g_record.Record(InputEvent::AppResume);
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace

LRESULT CALLBACK GraphicsWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    RecordInput(window, message, wparam, lparam);
    switch (message) {
        case WM_CLOSE:
            // Recorded and refused: the window stays until the program ends.
            return 0;
        case WM_PAINT:
            ValidateRect(window, nullptr);
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4 becomes a close request; every other system key is consumed
            // (no window menu on Alt, no beep).
            if (wparam == VK_F4) break;
            return 0;
        case WM_SYSKEYUP:
        case WM_SYSCHAR:
            return 0;
        case WM_SYSCOMMAND:
            // The screen saver and monitor power-down are held off while the window is open.
            if ((wparam & 0xFFF0) == SC_SCREENSAVE || (wparam & 0xFFF0) == SC_MONITORPOWER) {
                return 0;
            }
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_DESTROY:
            return 0;
        default:
            break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

TInputRecord& InputRecord() { return g_record; }

void PumpMessages() {
    if (g_pumping || g_window == nullptr) return;
    g_pumping = true;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    g_next_pump = __rdtsc() + g_ticks_per_millisecond;
    g_pumping = false;
}

void StartInputRecording(HWND window) {
    if (g_ticks_per_millisecond == 0) g_ticks_per_millisecond = MeasureTicksPerMillisecond();
    g_window = window;
    // Keys pressed before the window opened never count.
    g_record.recording = false;
    PumpMessages();
    g_record.Reset();
    g_record.recording = true;
    // The first key test pumps whatever came meanwhile.
    g_next_pump = 0;
    g_key_tests_until_clock_read = 1;
}

void StopInputRecording() {
    g_record.recording = false;
    g_window = nullptr;
}

int TakeKeyHits(int key) {
    if (--g_key_tests_until_clock_read == 0) {
        g_key_tests_until_clock_read = kKeyTestsPerClockRead;
        if (__rdtsc() >= g_next_pump) PumpMessages();
    }
    return g_record.TakeKeyHits(key);
}

int TakeTerminateRequest() {
    PumpMessages();
    return g_record.TakeTerminateRequest();
}
