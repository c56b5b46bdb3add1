// Holds off the screen saver while the window is open. The MIT-SCREEN-SAVER
// extension's suspend also stops the server's display power saving, and the
// server lifts it by itself when the connection goes, so a crash leaves nothing
// behind. Servers without the extension get the core screen-saver timeout set to
// 0, and the old settings back at close.
#include "platform/screen_saver.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace {

Display* g_display = nullptr;
bool g_suspended = false;  // through the extension
bool g_timeout_changed = false;
int g_timeout = 0, g_interval = 0, g_prefer_blanking = 0, g_allow_exposures = 0;

}  // namespace

void HoldOffScreenSaver(void* display_handle) {
    ReleaseScreenSaver();
    auto* display = static_cast<Display*>(display_handle);
    if (display == nullptr) return;
    g_display = display;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (XScreenSaverQueryExtension(display, &event_base, &error_base) &&
        XScreenSaverQueryVersion(display, &major, &minor) &&
        (major > 1 || (major == 1 && minor >= 1))) {
        XScreenSaverSuspend(display, True);
        g_suspended = true;
    } else {
        XGetScreenSaver(display, &g_timeout, &g_interval, &g_prefer_blanking, &g_allow_exposures);
        XSetScreenSaver(display, 0, g_interval, g_prefer_blanking, g_allow_exposures);
        g_timeout_changed = true;
    }
    XFlush(display);
}

void ReleaseScreenSaver() {
    if (g_display == nullptr) return;
    if (g_suspended) {
        XScreenSaverSuspend(g_display, False);
    }
    if (g_timeout_changed) {
        XSetScreenSaver(g_display, g_timeout, g_interval, g_prefer_blanking, g_allow_exposures);
    }
    XFlush(g_display);
    g_display = nullptr;
    g_suspended = false;
    g_timeout_changed = false;
}
