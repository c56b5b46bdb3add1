// The millisecond clock and sleeping on Windows: the multimedia timer's tick
// count, at 1 ms resolution under the timer period start-up sets.
#include <windows.h>
// mmsystem.h needs windows.h before it.
#include <mmsystem.h>

#include <cstdint>

#include "base/clock.h"

int32_t MillisecondClock() { return static_cast<int32_t>(timeGetTime()); }

void SleepMilliseconds(int milliseconds) {
    if (milliseconds <= 0) return;
    Sleep(static_cast<DWORD>(milliseconds));
}
