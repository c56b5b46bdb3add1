// The fatal-signal report: processor faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGTRAP, stack overflow) and the termination signals (SIGINT, SIGTERM, SIGHUP).
#pragma once

// Installs the handlers on an alternate signal stack (so a stack overflow can be
// reported too) and notes the bounds of the main thread's stack. On a fault the
// handler writes one line to stderr: on a POSIX system "<program_name>: fatal
// signal SIGSEGV (address not mapped)" and the like (fault_names.h), on Windows
// "<program_name>: fatal exception: EXCEPTION_ACCESS_VIOLATION" and the like
// (exception_code_names.h); on a fault or a termination signal it runs the signal cleanups
// (AddSignalCleanup, newest first) and then ends the process by the same signal
// with its default action, so the parent sees it (exit status 128 + signal).
// A termination signal that is ignored when this is called (nohup, a job started
// in the background) stays ignored: whoever started the process wants the job
// finished. program_name must live as long as the process.
void InstallFaultHandlers(const char* program_name);

// Windows: the fault report also shows the "Windows exception" message box,
// owned by the active window; once it is confirmed the exit handlers run and
// the process ends with the exception code as its status, as without it. The
// window program's start-up asks for it; the converter, which may run
// unattended, does not.
void ShowFaultMessageBox();
