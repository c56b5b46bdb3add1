// Runs a program with its standard input, output and error on the slave side of
// a new pseudo-terminal, as from an interactive shell, and collects what the
// terminal showed from the master side (newlines arrive as "\r\n").
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct TerminalRun {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string shown;
    std::string failure;  // "" when the run could be made and ended in time
};

// argv[0] is the program's path; the program starts in folder. A program still
// running after time_limit is killed (failure says so).
TerminalRun RunOnATerminal(const std::vector<std::string>& argv, const std::string& folder,
                           std::chrono::milliseconds time_limit = std::chrono::minutes(1));
