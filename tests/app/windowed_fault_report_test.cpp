// Fatal signals sent to the running program from outside: each fault is
// reported by its exception name on stderr, the process ends by that signal
// (status 128 + signal to a shell), and its window goes with it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/cross_fixtures.h"
#include "tests/support/required_parts.h"
#include "tests/support/x_window.h"
#include "tests/support/xvfb_display.h"

namespace {

// Every case starts a fresh program in the same folder and is watched through the same X
// connection.
TEST(FaultReport, EachFatalSignalIsReportedAndEndsTheProgram) {
    const std::string display = TestDisplay();
    if (display.empty()) {
        C2L_MISSING_PART("X server: " + TestDisplayFailure());
    }
    struct Case {
        int signal_number;
        const char* report;  // nullptr: a termination signal, reported by the shell alone
    };
    const Case cases[] = {
        {SIGSEGV, "SIGSEGV (sent by a process)"},
        {SIGILL, "SIGILL (sent by a process)"},
        {SIGTRAP, "SIGTRAP (sent by a process)"},
        {SIGBUS, "SIGBUS (sent by a process)"},
        {SIGFPE, "SIGFPE (sent by a process)"},
        {SIGTERM, nullptr},
        {SIGINT, nullptr},
    };
    ScratchDir folder;
    const std::string program = InstallProgramCopy(folder, C2L_PROGRAM_PATH);
    WritePng(*MakeTestCross(16), folder / "cubemap1.png");
    XWindowDriver driver(display);
    ASSERT_TRUE(driver.Connected());
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.signal_number));
        // The old panorama is removed so that its reappearance shows the conversion has finished.
        std::remove((folder / "latlon.png").c_str());
        ChildProcess child({program}, folder.Path(), {{"DISPLAY", display}});
        ASSERT_TRUE(driver.WaitForWindow("Quenrode Application", 30000));
        // This waits up to 3000 * 10 ms = 30 s for latlon.png; if the file never appears, the
        // signal is sent anyway.
        for (int i = 0; i < 3000 && !PathExists(folder / "latlon.png"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        child.Signal(c.signal_number);
        std::optional<ChildResult> result = child.Wait(10000);
        ASSERT_TRUE(result.has_value());
        // exited false means the process was ended by the signal, and status then holds that
        // signal's number.
        EXPECT_FALSE(result->exited);
        EXPECT_EQ(result->status, c.signal_number);
        if (c.report != nullptr) {
            // DISPLAY is set, so there is no note about a missing display, and stderr must be this
            // single line and nothing more.
            EXPECT_EQ(result->err, std::string("cube2latlon: fatal signal ") + c.report + "\n");
        } else {
            EXPECT_EQ(result->err, "");
        }
        EXPECT_TRUE(driver.WaitForWindowGone("Quenrode Application", 10000));
        // Only the cross, the panorama and the program may remain, so anything else left in the
        // folder fails the test.
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "cubemap1.png" || name == "latlon.png" ||
                        name == std::filesystem::path(program).filename().string())
                << "left behind: " << name;
        }
    }
}

}  // namespace
