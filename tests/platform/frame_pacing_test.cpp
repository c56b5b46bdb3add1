// Frame pacing against a fake clock: the steady 16/17/17 pattern, late frames,
// the first present after a long pass, and the clock's wrap-around.
#include "platform/frame_pacing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Presents frames that take draw_ms each to draw, sleeping as the pacing says,
// and returns the clock readings of the presents.
std::vector<int32_t> PresentTimes(TFramePacing& pacing, int32_t& clock, int frames, int draw_ms) {
    std::vector<int32_t> times;
    for (int i = 0; i < frames; ++i) {
        clock += draw_ms;
        clock += NextFrameWait(pacing, clock);  // sleeping moves the fake clock
        times.push_back(clock);
    }
    return times;
}

TEST(FramePacingTest, StartsWithTheRateSplitIntoWholeMilliseconds) {
    const TFramePacing pacing = StartFramePacing(60, 1234);
    EXPECT_EQ(pacing.rate, 60);
    EXPECT_EQ(pacing.period, 16);
    EXPECT_EQ(pacing.remainder, 40);
    EXPECT_EQ(pacing.accumulator, 0);
    EXPECT_EQ(pacing.due, 1234);
}

TEST(FramePacingTest, FastFramesArePresented16And17And17MsApart) {
    int32_t clock = 1000;
    TFramePacing pacing = StartFramePacing(60, clock);
    const std::vector<int32_t> times = PresentTimes(pacing, clock, 61, 2);
    // Due times from the start: 16, 33, 50, 66, 83, 100, ...
    EXPECT_EQ(times[0], 1016);
    EXPECT_EQ(times[1], 1033);
    EXPECT_EQ(times[2], 1050);
    for (size_t i = 3; i < times.size(); ++i) {
        const int32_t expected = i % 3 == 0 ? 16 : 17;
        EXPECT_EQ(times[i] - times[i - 1], expected) << "frame " << i;
    }
    EXPECT_EQ(times[59] - 1000, 1000);  // 60 frames a second exactly
}

TEST(FramePacingTest, LateFrameDoesNotSleepAndRestartsFromTheClock) {
    int32_t clock = 0;
    TFramePacing pacing = StartFramePacing(60, clock);
    PresentTimes(pacing, clock, 3, 1);  // presents at 16, 33, 50
    ASSERT_EQ(clock, 50);
    clock += 40;  // a frame that took 40 ms: due at 66, now 90
    EXPECT_EQ(NextFrameWait(pacing, clock), 0);
    EXPECT_EQ(pacing.due, 90);
    // Nothing is made up: the next frame is due a period after the late one.
    EXPECT_EQ(NextFrameWait(pacing, clock + 1), 90 + 17 - 91);
}

TEST(FramePacingTest, FrameExactlyOnTimeDoesNotSleep) {
    TFramePacing pacing = StartFramePacing(60, 0);
    EXPECT_EQ(NextFrameWait(pacing, 16), 0);
    EXPECT_EQ(pacing.due, 16);
}

TEST(FramePacingTest, FirstPresentAfterALongPassDoesNotSleep) {
    TFramePacing pacing = StartFramePacing(60, 0);  // when the window opened
    const int32_t after_pass = 5000;
    EXPECT_EQ(NextFrameWait(pacing, after_pass), 0);
    EXPECT_EQ(pacing.due, after_pass);
    // Pacing goes on from there: accumulator at 40 + 40 -> one extra millisecond.
    EXPECT_EQ(NextFrameWait(pacing, after_pass + 1), 16);
}

TEST(FramePacingTest, KeepsPacingAcrossTheClockWrap) {
    int32_t clock = std::numeric_limits<int32_t>::max() - 20;
    TFramePacing pacing = StartFramePacing(60, clock);
    EXPECT_EQ(NextFrameWait(pacing, clock + 2), 14);
    // The next due time lies past the wrap; the wait is still the short one.
    const int32_t later = static_cast<int32_t>(static_cast<uint32_t>(clock) + 20u);
    EXPECT_EQ(NextFrameWait(pacing, later), 13);
}

TEST(FramePacingTest, NoRateMeansNoWaiting) {
    TFramePacing pacing = StartFramePacing(0, 100);
    EXPECT_EQ(NextFrameWait(pacing, 100), 0);
}

}  // namespace
