// The fault signal + si_code -> exception name table.
#include "base/exception_names.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

// Each row maps a signal, its si_code and an overflow flag to the expected name, so the lookup
// must depend on the signal-code pair.
TEST(ExceptionNameTest, NamesEachFaultKind) {
    const struct {
        int signal_number;
        int code;
        // Only one row sets this flag, SIGSEGV with SEGV_MAPERR, and it alone turns that pair from
        // an access violation into a stack overflow, so the caller has to work out overflow
        // itself.
        bool overflow;
        // Codes that name no fault are covered too: SI_USER under SIGFPE and code 0 under SIGABRT
        // both expect EXCEPTION_UNKNOWN, while SI_KERNEL under SIGTRAP still counts as a
        // breakpoint.
        const char* name;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, "EXCEPTION_ACCESS_VIOLATION"},
        {SIGSEGV, SEGV_ACCERR, false, "EXCEPTION_ACCESS_VIOLATION"},
        {SIGSEGV, SEGV_MAPERR, true, "EXCEPTION_STACK_OVERFLOW"},
        {SIGBUS, BUS_ADRALN, false, "EXCEPTION_DATATYPE_MISALIGNMENT"},
        {SIGBUS, BUS_ADRERR, false, "EXCEPTION_IN_PAGE_ERROR"},
        {SIGILL, ILL_ILLOPC, false, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {SIGILL, ILL_ILLOPN, false, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {SIGILL, ILL_PRVOPC, false, "EXCEPTION_PRIV_INSTRUCTION"},
        {SIGFPE, FPE_INTDIV, false, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_INTOVF, false, "EXCEPTION_INT_OVERFLOW"},
        {SIGFPE, FPE_FLTDIV, false, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_FLTOVF, false, "EXCEPTION_FLT_OVERFLOW"},
        {SIGFPE, FPE_FLTUND, false, "EXCEPTION_FLT_UNDERFLOW"},
        {SIGFPE, FPE_FLTRES, false, "EXCEPTION_FLT_INEXACT_RESULT"},
        {SIGFPE, FPE_FLTINV, false, "EXCEPTION_FLT_INVALID_OPERATION"},
        {SIGFPE, FPE_FLTSUB, false, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
        {SIGFPE, SI_USER, false, "EXCEPTION_UNKNOWN"},
        {SIGTRAP, TRAP_BRKPT, false, "EXCEPTION_BREAKPOINT"},
        {SIGTRAP, SI_KERNEL, false, "EXCEPTION_BREAKPOINT"},  // int3 on x86-64
        {SIGTRAP, TRAP_TRACE, false, "EXCEPTION_SINGLE_STEP"},
        {SIGABRT, 0, false, "EXCEPTION_UNKNOWN"},
    };
    for (const auto& c : cases) {
        // Wrapping the result in std::string makes EXPECT_EQ compare characters; two C strings
        // would be compared as pointers.
        EXPECT_EQ(std::string(ExceptionName(c.signal_number, c.code, c.overflow)), c.name)
            << "signal " << c.signal_number << " code " << c.code;
    }
}

}  // namespace
