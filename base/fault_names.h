// The names of fatal processor faults on a POSIX system, as the fault report
// prints them: the signal and what its si_code says happened. (Windows reports
// its exception codes by their own names: exception_code_names.h.)
#pragma once

// "SIGSEGV (address not mapped)" and the like for a fault signal (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE, SIGTRAP) with its si_code; stack_overflow marks a
// SIGSEGV found to be a stack overflow; a signal another process sent says so.
// A signal not in the table gives "an unknown signal". The result is a string
// literal, so the fault handler can use it without allocating.
const char* FaultName(int signal_number, int code, bool stack_overflow);
