// A terminal on Linux is a tty; every terminal emulator takes ESC [ K.
#include <unistd.h>

#include "convert/terminal.h"

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool TerminalErasesLines() { return true; }
