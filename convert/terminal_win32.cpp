// A terminal on Windows is a console: GetConsoleMode succeeds on its handle
// only (_isatty is true for NUL and other character devices too). The line is
// erased with spaces, not ESC [ K: consoles before Windows 10 print the
// sequence as it is, and so does Wine's console on a Unix terminal even when
// it accepts the virtual-terminal mode.
#include <windows.h>

#include "convert/terminal.h"

bool StandardErrorIsTerminal() {
    static const bool terminal = [] {
        const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
        DWORD mode = 0;
        return error != nullptr && error != INVALID_HANDLE_VALUE &&
               GetConsoleMode(error, &mode) != 0;
    }();
    return terminal;
}

bool TerminalErasesLines() { return false; }
