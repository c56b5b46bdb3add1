// Applies input events to the record of key presses and close requests.
#include "platform/input_record.h"

#include <algorithm>
#include <iterator>

void TInputRecord::Record(InputEvent event, int key) {
    if (!recording) {
        return;
    }
    const bool valid_key = key >= 1 && key < kKeyCount;
    switch (event) {
        case InputEvent::KeyDown:
            // A press counts once however long the key is held.
            if (valid_key && keyIsDown[key] == 0) {
                keyIsDown[key] = 1;
                ++keyHitCount[key];
            }
            break;
        case InputEvent::KeyRepeat:
            break;
        case InputEvent::KeyUp:
            // The count stays: a press released before the next test still counts.
            if (valid_key) {
                keyIsDown[key] = 0;
            }
            break;
        case InputEvent::AppTerminate:
            terminateRequested = 1;
            break;
        case InputEvent::AppSuspend:
        case InputEvent::AppResume:
            // Presses made while another program had the keyboard, or not yet read
            // when the focus went, do not count.
            ClearKeys();
            break;
    }
}

void TInputRecord::Reset() {
    ClearKeys();
    terminateRequested = 0;
}

int TInputRecord::TakeKeyHits(int key) {
    if (key < 0 || key >= kKeyCount) {
        return 0;
    }
    const int hits = keyHitCount[key];
    keyHitCount[key] = 0;
    return hits;
}

int TInputRecord::TakeTerminateRequest() {
    const int requested = terminateRequested;
    terminateRequested = 0;
    return requested;
}

void TInputRecord::ClearKeys() {
    std::fill(std::begin(keyIsDown), std::end(keyIsDown), 0);
    std::fill(std::begin(keyHitCount), std::end(keyHitCount), 0);
}
