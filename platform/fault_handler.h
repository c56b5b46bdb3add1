// The fatal-signal report: processor faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGTRAP, stack overflow) and the termination signals (SIGINT, SIGTERM, SIGHUP).
#pragma once

// Installs the handlers on an alternate signal stack (so a stack overflow can be
// reported too) and notes the bounds of the main thread's stack. On a fault the
// handler writes one line "cube2latlon: fatal exception: <EXCEPTION_NAME>" to
// stderr; on a fault or a termination signal it runs the signal cleanups
// (AddSignalCleanup, newest first) and then ends the process by the same signal
// with its default action, so the parent sees it (exit status 128 + signal).
void InstallFaultHandlers();
