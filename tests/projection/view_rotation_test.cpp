// The view's turn: each angle moves the axes the way its name says, the three
// compose in the stated order (yaw 180 is pitch 180 with roll 180), and a yaw
// of whole panorama columns is a whole shift of samples; another order, the
// mirrors and the offset where v360 has them.
#include "projection/view_rotation.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Another order multiplies the same turns the other way round: "rpy" yaws
// first and rolls last.
TEST(ViewRotation, AnOrderComposesTheTurnsInIt) {
    ViewTurn turn;
    turn.yaw = 30;
    turn.pitch = -50;
    turn.roll = 70;
    std::copy_n("rpy", 4, turn.order);
    ViewTurn yaw, pitch, roll;
    yaw.yaw = turn.yaw;
    pitch.pitch = turn.pitch;
    roll.roll = turn.roll;
    for (const ViewDirection d : {ViewDirection{0.3, -0.5, 0.8}, kForward, kUp, kRight}) {
        const ViewDirection by_steps =
            ViewRotation(roll).Apply(ViewRotation(pitch).Apply(ViewRotation(yaw).Apply(d)));
        ExpectNear(ViewRotation(turn).Apply(d), by_steps, "rpy");
    }
    EXPECT_TRUE(IsTurnOrder("ypr"));
    EXPECT_TRUE(IsTurnOrder("pry"));
    EXPECT_FALSE(IsTurnOrder("yyr"));
    EXPECT_FALSE(IsTurnOrder("yp"));
    EXPECT_FALSE(IsTurnOrder("ypx"));
}

// The mirrors act on the turned direction, the offset on the direction before
// the turn; a step between directions takes no offset.
TEST(ViewRotation, MirrorsFollowTheTurnAndTheOffsetPrecedesIt) {
    ViewTurn turn;
    turn.yaw = 90;
    turn.mirror_across = true;
    ExpectNear(ViewRotation(turn).Apply(kForward), {1, 0, 0}, "yaw right, then mirrored: left");
    turn = {};
    turn.pitch = 90;
    turn.mirror_down = true;
    ExpectNear(ViewRotation(turn).Apply(kForward), {0, -1, 0}, "pitch up, then mirrored: down");
    turn = {};
    turn.mirror_depth = true;
    ExpectNear(ViewRotation(turn).Apply(kForward), {0, 0, 1}, "forward mirrored: back");
    turn = {};
    turn.offset_right = 0.5;
    turn.offset_down = 0.25;
    ExpectNear(ViewRotation(turn).Apply(kForward), {-0.5, -0.25, -1}, "offset right and down");
    turn.yaw = 90;
    ExpectNear(ViewRotation(turn).Apply(kForward), {-1, -0.25, 0.5}, "offset, then turned");
    ExpectNear(ViewRotation(turn).ApplyStep(kForward), kRight, "a step is only turned");
    EXPECT_TRUE(IsTurned(turn));
    EXPECT_FALSE(IsYawOnly(turn));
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
