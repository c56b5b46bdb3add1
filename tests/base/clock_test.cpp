// The millisecond clock: differences and sums of readings stay right across the
// 32-bit wrap, and the clock moves on by at least what a sleep asked for.
#include "base/clock.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(WrappingArithmetic, DifferencesAndSumsStayRightAcrossTheWrap) {
    struct Case {
        int32_t earlier;
        int32_t later;
        int32_t elapsed;
    } const cases[] = {
        {1000, 1118, 118},                    // no wrap
        {INT32_MAX - 9, INT32_MIN + 10, 20},  // the signed wrap
        {-5, 7, 12},                          // the unsigned wrap, from 0xFFFFFFFB to 7
        {INT32_MIN, INT32_MAX, -1},           // a whole turn less one: read as 1 ms backwards
        {42, 42, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.earlier << " to " << c.later);
        EXPECT_EQ(WrappingDifference(c.later, c.earlier), c.elapsed);
        EXPECT_EQ(WrappingAdd(c.earlier, c.elapsed), c.later);
    }
}

TEST(MillisecondClock, MovesOnByAtLeastTheSleep) {
    const int32_t start = MillisecondClock();
    SleepMilliseconds(25);
    EXPECT_GE(WrappingDifference(MillisecondClock(), start), 25);
}

}  // namespace
