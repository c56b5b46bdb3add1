// The console-control handler of cube2latlon-convert on Windows. Ctrl+C,
// Ctrl+Break and closing the console window run it on a thread of its own; it
// removes the temporary of a save in progress and lets the default handler end
// the process (status STATUS_CONTROL_C_EXIT).
#include <windows.h>

#include "app/save_interrupt.h"
#include "image/png_writer.h"

namespace {

BOOL WINAPI OnConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            RemovePendingSaveTemporary();
            break;
        default:
            break;
    }
    return FALSE;
}

}  // namespace

void InstallSaveInterruptCleanup() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }
