// The millisecond clock, sleeping, and the arithmetic of its readings, which
// wrap as 32-bit integers: sums and differences are taken modulo 2^32, so they
// stay right across the wrap.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start, 1 ms resolution, wrapping as int32.
int32_t MillisecondClock();

// Sleeps the calling thread for milliseconds (no-op for <= 0); a signal that
// cuts the sleep short does not shorten it.
void SleepMilliseconds(int milliseconds);

// later - earlier for two clock readings, right across the wrap.
constexpr int32_t WrappingDifference(int32_t later, int32_t earlier) {
    return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

// reading + milliseconds, wrapping as the clock does.
constexpr int32_t WrappingAdd(int32_t reading, int32_t milliseconds) {
    return static_cast<int32_t>(static_cast<uint32_t>(reading) +
                                static_cast<uint32_t>(milliseconds));
}
