// The viewer loop: close test, Escape test, draw the panorama, draw the time,
// present paced to 60 frames a second. Nothing clears between frames: the
// panorama covers the whole client area.
#include "app/result_viewer.h"

#include <string>

#include "app/run_constants.h"
#include "base/decimal_text.h"
#include "base/process.h"
#include "platform/platform.h"

void RunResultViewer(const TPixmap& panorama, int32_t conversion_time, int exit_status) {
    const std::string time_text = DecimalText(conversion_time);
    for (;;) {
        if (TakeTerminateRequest() == 1) {
            break;
        }
        if (TakeKeyHits(kEscapeKey) != 0) {
            EndProgram(exit_status);
        }
        DrawPixmap(panorama, 0, 0);
        PaintText(time_text, 0.0f, 0.0f);
        Flip(-1);
    }
    EndProgram(exit_status);
}
