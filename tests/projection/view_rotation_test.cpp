// The view's turn: each angle moves the axes the way its name says, the three
// compose in the stated order (yaw 180 is pitch 180 with roll 180), and a yaw
// of whole panorama columns is a whole shift of samples.
#include "projection/view_rotation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr ViewDirection kForward{0, 0, -1};
constexpr ViewDirection kUp{0, 1, 0};
constexpr ViewDirection kRight{-1, 0, 0};

void ExpectNear(const ViewDirection& a, const ViewDirection& b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-12) << what;
    EXPECT_NEAR(a.y, b.y, 1e-12) << what;
    EXPECT_NEAR(a.z, b.z, 1e-12) << what;
}

TEST(ViewRotation, EachAngleTurnsTheAxesItNames) {
    struct Case {
        ViewTurn turn;
        ViewDirection from, to;
        const char* what;
    };
    const Case cases[] = {
        {{90, 0, 0}, kForward, kRight, "yaw 90: forward looks right"},
        {{0, 90, 0}, kForward, kUp, "pitch 90: forward looks up"},
        {{0, 0, 90}, kUp, kRight, "roll 90: up looks right"},
        {{0, 0, 90}, kForward, kForward, "roll keeps forward"},
        {{90, 0, 0}, kUp, kUp, "yaw keeps up"},
        // Roll first: the view's up turns right, then the pitch lifts forward
        // to up, which the yaw leaves.
        {{90, 90, 90}, kForward, kUp, "yaw 90 pitch 90 roll 90: forward"},
        {{0, 90, 90}, kUp, kRight, "pitch after roll leaves the rolled right"},
    };
    for (const Case& c : cases) {
        ExpectNear(ViewRotation(c.turn).Apply(c.from), c.to, c.what);
    }
}

TEST(ViewRotation, YawHalfATurnIsPitchHalfATurnThenRollHalfATurn) {
    const ViewRotation yaw({180, 0, 0});
    const ViewRotation pitch_roll({0, 180, 180});
    for (const ViewDirection d :
         {ViewDirection{0.3, -0.5, 0.8}, ViewDirection{-1, 2, 0.25}, kForward, kUp, kRight}) {
        ExpectNear(yaw.Apply(d), pitch_roll.Apply(d), "direction");
    }
}

TEST(ViewRotation, AYawOfWholeColumnsIsAWholeShift) {
    constexpr int kWidth = 2048;
    for (const int columns : {1, 7, 512, 1024, 2047, -3}) {
        const double shift = YawShiftInSamples(columns * 360.0 / kWidth, kWidth);
        EXPECT_EQ(shift, (columns + kWidth) % kWidth) << columns;
    }
    EXPECT_DOUBLE_EQ(YawShiftInSamples(90.1, 360), 90.1);
    EXPECT_EQ(YawShiftInSamples(360, 64), 0);
}

}  // namespace
