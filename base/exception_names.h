// Names of fatal processor faults, as the fault report prints them. A fault is
// told by its signal and si_code; the names are the system's exception names.
#pragma once

// The exception name for a fault signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP)
// with its si_code; stack_overflow marks a SIGSEGV found to be a stack overflow.
// Anything not in the table gives "EXCEPTION_UNKNOWN". The result is a string
// literal, so the fault handler can use it without allocating.
const char* ExceptionName(int signal_number, int code, bool stack_overflow);
