// Whether standard error is a terminal for the progress line, and how that
// terminal erases the rest of a line.
#pragma once

// True when standard error is a terminal (on Windows, a console). The answer is
// the same for the whole run.
bool StandardErrorIsTerminal();

// True when the terminal takes ESC [ K (erase to the end of the line); false
// when the line is to be erased by writing spaces over it.
bool TerminalErasesLines();
