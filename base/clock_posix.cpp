// The millisecond clock and sleeping.
#include "base/clock.h"

#include <time.h>

#include <cerrno>
#include <cstdint>

int32_t MillisecondClock() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t milliseconds =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // Readings wrap as 32-bit integers; differences stay right across the wrap.
    return static_cast<int32_t>(static_cast<uint32_t>(milliseconds));
}

void SleepMilliseconds(int milliseconds) {
    if (milliseconds <= 0) return;
    timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal (the window connection's input signal among them) cuts a sleep short;
    // sleep the rest.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
