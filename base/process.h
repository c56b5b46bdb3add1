// The process's start and end, shared by both programs and free of any window:
// start-up, the exit handlers (newest first), the signal cleanups, EndProgram
// and the report of an uncaught error.
#pragma once

#include <functional>
#include <string>

// The start-up of every program: the fault and termination-signal handlers
// (their report names program_name; a termination signal the caller ignores,
// as nohup does with a hang-up, stays ignored), the report of an error nothing
// catches, and the flush of the standard streams as the oldest exit handler.
// The current directory is left as it is. Called once, first thing in main.
void StartProgram(const char* program_name);

// The window program's start-up: makes the executable's directory current, then
// StartProgram("cube2latlon"). The arguments are collected and not used.
void StartUp(int argc, char** argv);

// Exit handlers run newest first, by EndProgram and by the uncaught-error report.
void AddExitHandler(std::function<void()> handler);

// Registers an async-signal-safe cleanup that the fault and termination-signal
// handlers call before the process ends (for example removing a half-written file).
void AddSignalCleanup(void (*cleanup)());

// Runs the exit handlers and ends the process with status (0 unless the run
// decided otherwise). Never returns.
[[noreturn]] void EndProgram(int status = 0);

// Writes text to stderr (each character cut to 8 bits), runs the exit handlers
// and exits with kStatusUncaughtError (255).
[[noreturn]] void ReportUncaughtError(const std::string& text);
