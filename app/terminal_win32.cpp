// A terminal on Windows is a console: GetConsoleMode succeeds on its handle
// only (_isatty is true for NUL and other character devices too). The console
// must be put into virtual-terminal mode for ESC [ K; one that refuses (before
// Windows 10) gets no progress line rather than stray characters.
#include <windows.h>

#include "app/terminal.h"

bool StandardErrorIsTerminal() {
    static const bool terminal = [] {
        const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
        DWORD mode = 0;
        if (error == nullptr || error == INVALID_HANDLE_VALUE ||
            GetConsoleMode(error, &mode) == 0) {
            return false;
        }
        return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
               SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    }();
    return terminal;
}
