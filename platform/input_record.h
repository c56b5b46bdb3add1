// The input record: what the key and close tests report, kept up to date from
// window events. Plain code with no window behind it, so it is tested directly.
#pragma once

enum class InputEvent {
    KeyDown,       // a key went down (not an auto-repeat)
    KeyRepeat,     // auto-repeat of a key held down
    KeyUp,         // a key was released
    AppTerminate,  // the window was asked to close
    AppSuspend,    // the window lost the keyboard focus
    AppResume,     // the window got the keyboard focus back (and is not minimised)
};

class TInputRecord {
  public:
    static constexpr int kKeyCount = 256;

    int keyIsDown[kKeyCount] = {};
    int keyHitCount[kKeyCount] = {};
    int terminateRequested = 0;
    // Events that arrive while recording is off change nothing.
    bool recording = false;

    // key is a virtual-key code; only codes 1 to 255 are recorded.
    void Record(InputEvent event, int key = 0);

    // Every down flag, hit count and the close request back to 0.
    void Reset();

    // The presses of key since the last call; the count is set to 0.
    int TakeKeyHits(int key);

    // 1 when a close request arrived since the last call, else 0; clears it.
    int TakeTerminateRequest();

  private:
    void ClearKeys();
};
