// Whether standard error is a terminal that takes the progress line's carriage
// return and erase-to-end-of-line sequence.
#pragma once

// True when standard error is such a terminal (on Windows, a console, switched
// to take the sequence). The answer is the same for the whole run.
bool StandardErrorIsTerminal();
