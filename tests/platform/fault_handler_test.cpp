// Start-up and the program's end, in child processes: real faults reported by
// name and ending by their signal, the signal cleanups, the exit handlers'
// order, the uncaught-error report and the application directory made current.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/error.h"
#include "base/process.h"

namespace {

// Each child starts the platform as main does, without core files.
void StartChild() {
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    StartUp(0, nullptr);
}

void Say(const char* text) {
    (void)!write(STDERR_FILENO, text, std::char_traits<char>::length(text));
}

// The address goes through a volatile so the compiler cannot see the write is invalid.
volatile uintptr_t g_low_address = 16;

void WriteToLowAddress() {
    volatile int* address = reinterpret_cast<volatile int*>(g_low_address);
    *address = 1;
}

int Recurse(int depth) {
    volatile char frame[512];
    frame[depth % 512] = static_cast<char>(depth);
    if (depth == INT_MAX) return frame[0];
    return Recurse(depth + 1) + frame[(depth * 7) % 512];
}

void TouchTruncatedMapping() {
    char path[] = "/tmp/c2l_fault_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || ftruncate(fd, 4096) != 0) std::abort();
    void* mapped = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    unlink(path);
    if (mapped == MAP_FAILED || ftruncate(fd, 0) != 0) std::abort();
    // The page behind the mapping is gone: reading it is a bus error.
    volatile const char* bytes = static_cast<const char*>(mapped);
    (void)bytes[100];
}

#if defined(__x86_64__)
int DivideByZero() {
    int quotient = 0;
    int divisor = 0;
    // Through the instruction itself, so no compiler check steps in first.
    __asm__ volatile("cltd\n\tidivl %1" : "=a"(quotient) : "r"(divisor), "a"(1) : "edx");
    return quotient;
}
#endif

void Breakpoint() {
#if defined(__x86_64__)
    __asm__ volatile("int3");
#elif defined(__aarch64__)
    __asm__ volatile("brk #0");
#else
    raise(SIGTRAP);
#endif
}

void RaiseTextureError() { throw TError("Unable to calculate tex size"); }

// As main's own code would let it escape: nothing on the way catches it.
void LetErrorEscape() noexcept { RaiseTextureError(); }

void CleanupA() { Say("[cleanup A]"); }
void CleanupB() { Say("[cleanup B]"); }

// Each real fault: what triggers it, the signal it ends by and the report it
// leaves (the whole of stderr where nothing else can be written on the way).
struct FaultCase {
    const char* name;
    void (*trigger)();
    int signal_number;
    const char* report;
};

class FaultReportDeathTest : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultReportDeathTest, IsNamedAndEndsBySignal) {
    const FaultCase& c = GetParam();
    EXPECT_EXIT((StartChild(), c.trigger()), testing::KilledBySignal(c.signal_number), c.report);
}

const FaultCase kFaults[] = {
    {"AccessViolation", WriteToLowAddress, SIGSEGV,
     "^cube2latlon: fatal signal SIGSEGV \\(address not mapped\\)\n$"},
    // Told apart from an access violation, though both arrive as SIGSEGV.
    {"StackOverflow", [] { (void)Recurse(1); }, SIGSEGV,
     "cube2latlon: fatal signal SIGSEGV \\(stack overflow\\)"},
    // A read of a page whose file was truncated away.
    {"BusErrorOnAVanishedPageIsAnInPageError", TouchTruncatedMapping, SIGBUS,
     "cube2latlon: fatal signal SIGBUS \\(no page behind the address"},
#if defined(__x86_64__)
    {"IntegerDivisionByZero", [] { (void)DivideByZero(); }, SIGFPE,
     "cube2latlon: fatal signal SIGFPE \\(integer divide by zero\\)"},
#endif
    {"IllegalInstruction", [] { __builtin_trap(); }, SIGILL,
     "cube2latlon: fatal signal SIGILL \\(illegal instruction\\)"},
    {"Breakpoint", Breakpoint, SIGTRAP, "cube2latlon: fatal signal SIGTRAP \\(breakpoint\\)"},
};

INSTANTIATE_TEST_SUITE_P(Faults, FaultReportDeathTest, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.name);
                         });

// A fault signal sent by another process has no faulting instruction; it is
// still reported by its signal.
TEST(FaultSignalDeathTest, FaultSignalSentByAProcessIsReportedBySignal) {
    const struct {
        int signal_number;
        const char* name;
    } cases[] = {{SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}};
    for (const auto& c : cases) {
        EXPECT_EXIT(
            (StartChild(), kill(getpid(), c.signal_number)),
            testing::KilledBySignal(c.signal_number),
            std::string("^cube2latlon: fatal signal ") + c.name + " \\(sent by a process\\)\n$")
            << "signal " << c.signal_number;
    }
}

TEST(FaultSignalDeathTest, SignalCleanupsRunNewestFirstAfterTheReport) {
    EXPECT_EXIT(
        (StartChild(), AddSignalCleanup(CleanupA), AddSignalCleanup(CleanupB), WriteToLowAddress()),
        testing::KilledBySignal(SIGSEGV),
        "SIGSEGV \\(address not mapped\\)\n\\[cleanup B\\]\\[cleanup A\\]$");
}

TEST(FaultSignalDeathTest, TerminationSignalsRunTheCleanupsAndEndBySignal) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EXIT((StartChild(), AddSignalCleanup(CleanupA), raise(signal_number)),
                    testing::KilledBySignal(signal_number), "^\\[cleanup A\\]$")
            << "signal " << signal_number;
    }
}

TEST(ProgramEndDeathTest, EndProgramRunsExitHandlersNewestFirst) {
    EXPECT_EXIT(
        {
            StartChild();
            AddExitHandler([] { Say("[older]"); });
            AddExitHandler([] { Say("[newer]"); });
            EndProgram(0);
        },
        testing::ExitedWithCode(0), "^\\[newer\\]\\[older\\]$");
}

TEST(ProgramEndDeathTest, EndProgramFlushesBufferedOutput) {
    EXPECT_EXIT(
        {
            StartChild();
            // Held in the buffer until someone flushes it.
            static char buffer[1 << 12];
            setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
            std::fputs("buffered", stderr);
            EndProgram(7);
        },
        testing::ExitedWithCode(7), "buffered");
}

TEST(ProgramEndDeathTest, UncaughtErrorReportsTheTextAndEndsWith255) {
    EXPECT_EXIT(
        {
            StartChild();
            AddExitHandler([] { Say("[handler]"); });
            ReportUncaughtError("Error writing to stream");
        },
        testing::ExitedWithCode(255), "^Error writing to stream\n\\[handler\\]$");
}

TEST(ProgramEndDeathTest, AnErrorNothingCatchesIsReportedAsUncaught) {
    EXPECT_EXIT(
        {
            StartChild();
            LetErrorEscape();
        },
        testing::ExitedWithCode(255), "^Unable to calculate tex size\n$");
}

TEST(StartUpDeathTest, MakesTheExecutablesDirectoryCurrent) {
    char executable[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", executable, sizeof executable - 1), 0);
    std::string expected(executable);
    expected.resize(expected.rfind('/'));
    EXPECT_EXIT(
        {
            if (chdir("/") != 0) std::_Exit(2);
            StartChild();
            char current[PATH_MAX] = {};
            std::_Exit(getcwd(current, sizeof current) != nullptr && expected == current ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
