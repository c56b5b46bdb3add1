// Frame pacing arithmetic: when the next paced present is due. Plain code over
// clock readings, so it is tested against a fake clock. All times are
// millisecond clock readings that wrap as 32-bit integers.
#pragma once

#include <cstdint>

struct TFramePacing {
    int32_t rate = 0;         // frames a second; 0 means no pacing
    int32_t period = 0;       // whole milliseconds per frame: 1000 / rate
    int32_t remainder = 0;    // 1000 - period * rate, spread over the frames
    int32_t accumulator = 0;  // the share of the remainder not yet added
    int32_t due = 0;          // clock reading the next present is due at
};

// Pacing for rate frames a second, the first period starting at now.
TFramePacing StartFramePacing(int32_t rate, int32_t now);

// Moves to the next frame and returns how many milliseconds to sleep before
// presenting it (> 0), or 0 when it is already late, in which case the due time
// becomes now so late frames are not made up.
int32_t NextFrameWait(TFramePacing& pacing, int32_t now);
