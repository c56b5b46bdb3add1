// The fault signal + si_code -> report words table: the signal named, with
// what its code says happened, or that a process sent it.
#include "base/fault_names.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

// These words keep the signal's own name and add what the code says. The same SI_KERNEL code gives
// a breakpoint under SIGTRAP but an invalid memory access under SIGSEGV, so the text must come
// from the pair, not the code alone.
TEST(FaultNameTest, NamesTheSignalAndWhatHappened) {
    const struct {
        int signal_number;
        int code;
        // As in the exception-name table, true appears only with SIGSEGV and SEGV_MAPERR, and it
        // changes the words to a stack overflow.
        bool overflow;
        // The process-sent codes SI_USER and SI_TKILL expect "sent by a process" under SIGSEGV,
        // SIGBUS, SIGILL and SIGFPE. An unlisted signal such as SIGABRT gets "an unknown signal",
        // with no signal name at all.
        const char* name;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, "SIGSEGV (address not mapped)"},
        {SIGSEGV, SEGV_ACCERR, false, "SIGSEGV (access not permitted at the address)"},
        {SIGSEGV, SEGV_MAPERR, true, "SIGSEGV (stack overflow)"},
        {SIGSEGV, SI_KERNEL, false, "SIGSEGV (invalid memory access)"},  // a non-canonical address
        {SIGSEGV, SI_USER, false, "SIGSEGV (sent by a process)"},
        {SIGBUS, BUS_ADRALN, false, "SIGBUS (misaligned address)"},
        {SIGBUS, BUS_ADRERR, false,
         "SIGBUS (no page behind the address, such as a mapped file cut short)"},
        {SIGBUS, SI_USER, false, "SIGBUS (sent by a process)"},
        {SIGILL, ILL_ILLOPC, false, "SIGILL (illegal instruction)"},
        {SIGILL, ILL_ILLOPN, false, "SIGILL (illegal instruction)"},
        {SIGILL, ILL_PRVOPC, false, "SIGILL (privileged instruction)"},
        {SIGILL, SI_TKILL, false, "SIGILL (sent by a process)"},
        {SIGFPE, FPE_INTDIV, false, "SIGFPE (integer divide by zero)"},
        {SIGFPE, FPE_INTOVF, false, "SIGFPE (integer overflow)"},
        {SIGFPE, FPE_FLTDIV, false, "SIGFPE (floating-point divide by zero)"},
        {SIGFPE, FPE_FLTOVF, false, "SIGFPE (floating-point overflow)"},
        {SIGFPE, FPE_FLTUND, false, "SIGFPE (floating-point underflow)"},
        {SIGFPE, FPE_FLTRES, false, "SIGFPE (floating-point inexact result)"},
        {SIGFPE, FPE_FLTINV, false, "SIGFPE (invalid floating-point operation)"},
        {SIGFPE, FPE_FLTSUB, false, "SIGFPE (subscript out of range)"},
        {SIGFPE, SI_USER, false, "SIGFPE (sent by a process)"},
        {SIGTRAP, TRAP_BRKPT, false, "SIGTRAP (breakpoint)"},
        {SIGTRAP, SI_KERNEL, false, "SIGTRAP (breakpoint)"},  // int3 on x86-64
        {SIGTRAP, TRAP_TRACE, false, "SIGTRAP (single step)"},
        {SIGABRT, 0, false, "an unknown signal"},
    };
    for (const auto& c : cases) {
        // The std::string wrap compares characters. ILL_ILLOPC and ILL_ILLOPN sharing one text
        // shows that different codes may give the same words.
        EXPECT_EQ(std::string(FaultName(c.signal_number, c.code, c.overflow)), c.name)
            << "signal " << c.signal_number << " code " << c.code;
    }
}

}  // namespace
