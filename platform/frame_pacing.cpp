// Frame pacing: due times 16, 17, 17 ms apart at 60 frames a second.
#include "platform/frame_pacing.h"

#include "base/clock.h"

TFramePacing StartFramePacing(int32_t rate, int32_t now) {
    TFramePacing pacing;
    if (rate > 0) {
        pacing.rate = rate;
        // At 60 frames a second: period 16 and remainder 40. The accumulator goes 40, then 80 - 60
        // = 20 with an extra millisecond, then 60 - 60 = 0 with another, which gives waits of 16,
        // 17, 17: 50 ms every 3 frames.
        pacing.period = 1000 / rate;
        pacing.remainder = 1000 - pacing.period * rate;
    }
    pacing.due = now;
    return pacing;
}

int32_t NextFrameWait(TFramePacing& pacing, int32_t now) {
    // A rate of 0 or less means no pacing, so there is never a wait.
    if (pacing.rate <= 0) {
        return 0;
    }
    pacing.due = WrappingAdd(pacing.due, pacing.period);
    pacing.accumulator += pacing.remainder;
    if (pacing.accumulator >= pacing.rate) {
        pacing.accumulator -= pacing.rate;
        pacing.due = WrappingAdd(pacing.due, 1);
    }
    // The difference is taken with wrapping, so waits stay correct when the 32-bit clock wraps.
    const int32_t wait = WrappingDifference(pacing.due, now);
    if (wait > 0) {
        return wait;
    }
    pacing.due = now;
    return 0;
}
