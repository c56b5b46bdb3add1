// The input record fed with synthetic window events, as the key and close tests
// see it.
#include "platform/input_record.h"

#include <gtest/gtest.h>

namespace {

// This is the code the key map test expects for GLFW_KEY_ESCAPE.
constexpr int kEscape = 27;

class InputRecordTest : public testing::Test {
  protected:
    // Recording is switched on for every test, since NothingIsRecordedWhileRecordingIsOff shows
    // that events are dropped while it is false.
    InputRecordTest() { record.recording = true; }
    void Press(int key) { record.Record(InputEvent::KeyDown, key); }
    void Repeat(int key) { record.Record(InputEvent::KeyRepeat, key); }
    void Release(int key) { record.Record(InputEvent::KeyUp, key); }
    // Each test gets a fresh record. keyIsDown says whether a key is held, while TakeKeyHits
    // returns the presses since the last take and clears them.
    TInputRecord record;
};

TEST_F(InputRecordTest, PressCountsOnceAndTheTakeClearsIt) {
    Press(kEscape);
    EXPECT_EQ(record.keyIsDown[kEscape], 1);
    EXPECT_EQ(record.TakeKeyHits(kEscape), 1);
    EXPECT_EQ(record.TakeKeyHits(kEscape), 0);
    // Taking the hits resets only the count, not the held flag.
    EXPECT_EQ(record.keyIsDown[kEscape], 1);  // still held
}

TEST_F(InputRecordTest, HeldKeyWithRepeatsCountsOnce) {
    Press(kEscape);
    for (int i = 0; i < 20; ++i) Repeat(kEscape);
    Press(kEscape);  // a second down without an up, as some systems send
    // Repeats, and a second down while the key is already held, add nothing, so one hold gives one
    // hit however many events arrive.
    EXPECT_EQ(record.TakeKeyHits(kEscape), 1);
}

TEST_F(InputRecordTest, PressReleasedBeforeTheTestStillCounts) {
    Press(kEscape);
    Release(kEscape);
    EXPECT_EQ(record.keyIsDown[kEscape], 0);
    // A press counts when it arrives, so releasing the key before the next take does not lose it.
    EXPECT_EQ(record.TakeKeyHits(kEscape), 1);
}

TEST_F(InputRecordTest, TwoSeparatePressesBetweenTestsGiveTwo) {
    Press(kEscape);
    Release(kEscape);
    Press(kEscape);
    Release(kEscape);
    // Each down that follows an up is a new hit.
    EXPECT_EQ(record.TakeKeyHits(kEscape), 2);
}

TEST_F(InputRecordTest, KeysAreCountedApart) {
    Press('A');
    Press(kEscape);
    Release('A');
    Press('A');
    // 'A' gives 2 because it is pressed, released and pressed again; a key never pressed gives 0.
    EXPECT_EQ(record.TakeKeyHits('A'), 2);
    EXPECT_EQ(record.TakeKeyHits(kEscape), 1);
    EXPECT_EQ(record.TakeKeyHits('B'), 0);
}

TEST_F(InputRecordTest, FocusLossAndGainDropUnreadPressesAndDownFlags) {
    for (InputEvent focus_change : {InputEvent::AppSuspend, InputEvent::AppResume}) {
        Press(kEscape);
        Press('Q');
        // AppSuspend and AppResume both clear pending hits and held flags, so a key held across a
        // focus change is not seen as still down.
        record.Record(focus_change);
        EXPECT_EQ(record.TakeKeyHits(kEscape), 0);
        EXPECT_EQ(record.TakeKeyHits('Q'), 0);
        EXPECT_EQ(record.keyIsDown[kEscape], 0);
        // The key counts again from its next press.
        Press(kEscape);
        EXPECT_EQ(record.TakeKeyHits(kEscape), 1);
        Release(kEscape);
    }
}

TEST_F(InputRecordTest, FocusChangeLeavesACloseRequestPending) {
    record.Record(InputEvent::AppTerminate);
    record.Record(InputEvent::AppSuspend);
    // A focus change does not clear the terminate request; TakeTerminateRequest and Reset do.
    EXPECT_EQ(record.TakeTerminateRequest(), 1);
}

TEST_F(InputRecordTest, CloseRequestIsTakenOnce) {
    EXPECT_EQ(record.TakeTerminateRequest(), 0);
    record.Record(InputEvent::AppTerminate);
    record.Record(InputEvent::AppTerminate);
    // Two requests collapse into one, so the result is a flag, not a count.
    EXPECT_EQ(record.TakeTerminateRequest(), 1);
    EXPECT_EQ(record.TakeTerminateRequest(), 0);
}

TEST_F(InputRecordTest, NothingIsRecordedWhileRecordingIsOff) {
    record.recording = false;
    Press(kEscape);
    record.Record(InputEvent::AppTerminate);
    record.recording = true;
    EXPECT_EQ(record.TakeKeyHits(kEscape), 0);
    EXPECT_EQ(record.TakeTerminateRequest(), 0);
}

TEST_F(InputRecordTest, ResetClearsKeysAndTheCloseRequest) {
    Press(kEscape);
    record.Record(InputEvent::AppTerminate);
    // Reset clears held flags, pending hits and the close request together.
    record.Reset();
    EXPECT_EQ(record.keyIsDown[kEscape], 0);
    EXPECT_EQ(record.TakeKeyHits(kEscape), 0);
    EXPECT_EQ(record.TakeTerminateRequest(), 0);
}

TEST_F(InputRecordTest, CodesOutsideOneTo255AreIgnored) {
    for (int key : {0, 256, -1, 1000}) {
        // Codes outside 1..255 are neither recorded nor reported: 0, 256, 1000 and negatives. 255
        // is the highest code that still counts.
        Press(key);
        EXPECT_EQ(record.TakeKeyHits(key), 0) << key;
    }
    Press(255);
    EXPECT_EQ(record.TakeKeyHits(255), 1);
}

}  // namespace
