// Maps a fault signal and its si_code to the words that report it.
#include "base/fault_names.h"

#include <csignal>

namespace {

// Called only for a SIGSEGV with a positive si_code. A stack-overflow verdict wins over whatever
// that code says.
const char* SegmentationFault(int code, bool stack_overflow) {
    if (stack_overflow) return "SIGSEGV (stack overflow)";
    switch (code) {
        case SEGV_MAPERR:
            return "SIGSEGV (address not mapped)";
        case SEGV_ACCERR:
            return "SIGSEGV (access not permitted at the address)";
        // Any other positive code gets the general wording rather than an unknown-signal text.
        default:
            return "SIGSEGV (invalid memory access)";
    }
}

const char* BusError(int code) {
    switch (code) {
        case BUS_ADRALN:
            return "SIGBUS (misaligned address)";
        case BUS_ADRERR:
            return "SIGBUS (no page behind the address, such as a mapped file cut short)";
        case BUS_OBJERR:
            return "SIGBUS (hardware error of the object mapped)";
        // An unrecognised code leaves just the signal's name, as the default in ArithmeticFault
        // does.
        default:
            return "SIGBUS";
    }
}

const char* ArithmeticFault(int code) {
    switch (code) {
        case FPE_INTDIV:
            return "SIGFPE (integer divide by zero)";
        case FPE_INTOVF:
            return "SIGFPE (integer overflow)";
        case FPE_FLTDIV:
            return "SIGFPE (floating-point divide by zero)";
        case FPE_FLTOVF:
            return "SIGFPE (floating-point overflow)";
        case FPE_FLTUND:
            return "SIGFPE (floating-point underflow)";
        case FPE_FLTRES:
            return "SIGFPE (floating-point inexact result)";
        case FPE_FLTINV:
            return "SIGFPE (invalid floating-point operation)";
        case FPE_FLTSUB:
            return "SIGFPE (subscript out of range)";
        default:
            return "SIGFPE";
    }
}

}  // namespace

const char* FaultName(int signal_number, int code, bool stack_overflow) {
    // A signal sent by a process (kill, sigqueue, raise) has no faulting
    // instruction; its code says who sent it, not what happened.
    const bool sent = code <= 0;
    switch (signal_number) {
        case SIGSEGV:
            return sent ? "SIGSEGV (sent by a process)" : SegmentationFault(code, stack_overflow);
        case SIGBUS:
            return sent ? "SIGBUS (sent by a process)" : BusError(code);
        case SIGILL:
            if (sent) return "SIGILL (sent by a process)";
            // Only ILL_PRVOPC is singled out; ILL_ILLOPC and every other positive code read as an
            // illegal instruction.
            return code == ILL_PRVOPC ? "SIGILL (privileged instruction)"
                                      : "SIGILL (illegal instruction)";
        case SIGFPE:
            return sent ? "SIGFPE (sent by a process)" : ArithmeticFault(code);
        case SIGTRAP:
            if (sent) return "SIGTRAP (sent by a process)";
            // TRAP_TRACE means a single step; TRAP_BRKPT and any other positive code read as a
            // breakpoint.
            return code == TRAP_TRACE ? "SIGTRAP (single step)" : "SIGTRAP (breakpoint)";
        default:
            // Any signal outside these five, whatever its code, lands here.
            return "an unknown signal";
    }
}
