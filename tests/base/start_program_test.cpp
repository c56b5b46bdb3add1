// The start-up both programs share, in child processes: a termination signal the
// caller ignores (nohup, a background job) stays ignored and the work goes on;
// the fault report names the program that started; the current directory stays.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <string>

#include "base/process.h"

namespace {

void Say(const char* text) {
    (void)!write(STDERR_FILENO, text, std::char_traits<char>::length(text));
}

void Cleanup() { Say("[cleanup]"); }

void WithoutCoreFiles() {
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
}

// The address goes through a volatile so the compiler cannot see the write is invalid.
volatile uintptr_t g_low_address = 16;

TEST(StartProgramDeathTest, AnIgnoredTerminationSignalStaysIgnored) {
    for (const int signal_number : {SIGHUP, SIGINT, SIGTERM}) {
        EXPECT_EXIT(
            {
                std::signal(signal_number, SIG_IGN);
                StartProgram("cube2latlon-convert");
                AddSignalCleanup(Cleanup);
                raise(signal_number);
                Say("[finished]");
                std::_Exit(0);
            },
            testing::ExitedWithCode(0), "^\\[finished\\]$")
            << "signal " << signal_number;
    }
}

TEST(StartProgramDeathTest, AHandledTerminationSignalRunsTheCleanupsAndEndsBySignal) {
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_DFL);
            StartProgram("cube2latlon-convert");
            AddSignalCleanup(Cleanup);
            raise(SIGHUP);
            Say("[finished]");
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGHUP), "^\\[cleanup\\]$");
}

TEST(StartProgramDeathTest, TheFaultReportNamesTheProgram) {
    EXPECT_EXIT(
        {
            WithoutCoreFiles();
            StartProgram("cube2latlon-convert");
            *reinterpret_cast<volatile int*>(g_low_address) = 1;
        },
        testing::KilledBySignal(SIGSEGV),
        "^cube2latlon-convert: fatal signal SIGSEGV \\(address not mapped\\)\n$");
}

TEST(StartProgramDeathTest, LeavesTheCurrentDirectory) {
    EXPECT_EXIT(
        {
            if (chdir("/tmp") != 0) std::_Exit(2);
            StartProgram("cube2latlon-convert");
            char current[PATH_MAX] = {};
            std::_Exit(getcwd(current, sizeof current) != nullptr && std::string(current) == "/tmp"
                           ? 0
                           : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
