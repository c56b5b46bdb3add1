// Maps a fault signal and its si_code to the exception name that reports it.
#include "base/exception_names.h"

#include <csignal>

// Gives POSIX faults the names used in the Windows table. An unlisted signal or si_code always
// ends in "EXCEPTION_UNKNOWN", and no path allocates.
const char* ExceptionName(int signal_number, int code, bool stack_overflow) {
    switch (signal_number) {
        // A si_code of zero or below, meaning a signal sent by a process, is not set apart here. A
        // SIGSEGV sent with kill still reads EXCEPTION_ACCESS_VIOLATION.
        case SIGSEGV:
            // stack_overflow is consulted only for SIGSEGV; every other signal ignores it.
            return stack_overflow ? "EXCEPTION_STACK_OVERFLOW" : "EXCEPTION_ACCESS_VIOLATION";
        case SIGBUS:
            if (code == BUS_ADRALN) return "EXCEPTION_DATATYPE_MISALIGNMENT";
            // A missing page and a hardware error on a mapped object both read as an in-page
            // error.
            if (code == BUS_ADRERR || code == BUS_OBJERR) return "EXCEPTION_IN_PAGE_ERROR";
            return "EXCEPTION_UNKNOWN";
        case SIGILL:
            // Every SIGILL code but ILL_PRVOPC, unknown ones included, counts as an illegal
            // instruction.
            return code == ILL_PRVOPC ? "EXCEPTION_PRIV_INSTRUCTION"
                                      : "EXCEPTION_ILLEGAL_INSTRUCTION";
        case SIGFPE:
            switch (code) {
                case FPE_INTDIV:
                    return "EXCEPTION_INT_DIVIDE_BY_ZERO";
                case FPE_INTOVF:
                    return "EXCEPTION_INT_OVERFLOW";
                case FPE_FLTDIV:
                    return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
                case FPE_FLTOVF:
                    return "EXCEPTION_FLT_OVERFLOW";
                case FPE_FLTUND:
                    return "EXCEPTION_FLT_UNDERFLOW";
                case FPE_FLTRES:
                    return "EXCEPTION_FLT_INEXACT_RESULT";
                case FPE_FLTINV:
                    return "EXCEPTION_FLT_INVALID_OPERATION";
                // A floating-point subscript out of range is reported under the array-bounds name.
                case FPE_FLTSUB:
                    return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
                default:
                    return "EXCEPTION_UNKNOWN";
            }
        case SIGTRAP:
            // Any SIGTRAP code but TRAP_TRACE, such as TRAP_BRKPT, gives the breakpoint name.
            return code == TRAP_TRACE ? "EXCEPTION_SINGLE_STEP" : "EXCEPTION_BREAKPOINT";
        default:
            return "EXCEPTION_UNKNOWN";
    }
}
