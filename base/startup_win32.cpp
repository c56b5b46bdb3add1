// Start-up of both programs on Windows: the timer period of 1 ms (set back by an
// exit handler), the unhandled-exception filter and the console handler, the
// report of an error nothing catches, the final flush; for the window program
// also the application directory made current and the fault message box.
#include <windows.h>
// mmsystem.h needs windows.h before it.
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "base/app_directory.h"
#include "base/fault_handler.h"
#include "base/process.h"

namespace {

std::string ExecutablePath() {
    std::string path(MAX_PATH, '\0');
    while (true) {
        const DWORD length =
            GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return "";
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// An exception nothing caught ends the program as an uncaught error.
[[noreturn]] void OnTerminate() {
    if (std::exception_ptr error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& exception) {
            ReportUncaughtError(exception.what());
        } catch (...) {
            ReportUncaughtError("Unknown error");
        }
    }
    std::abort();
}

}  // namespace

void StartProgram(const char* program_name) {
    static bool started = false;
    if (started) return;
    started = true;

    // Registered first, so it runs last: whatever the other handlers print is out.
    AddExitHandler([] { std::fflush(nullptr); });
    timeBeginPeriod(1);
    AddExitHandler([] { timeEndPeriod(1); });
    InstallFaultHandlers(program_name);
    std::set_terminate(OnTerminate);
}

void StartUp(int argc, char** argv) {
    // The arguments are collected and not used.
    (void)argc;
    (void)argv;
    static bool started = false;
    if (started) return;
    started = true;

    const std::string directory = ApplicationDirectory(ExecutablePath(), PathRules::kWindows);
    if (!directory.empty()) {
        // When the change fails the directory stays as it was; the files are
        // then looked for there.
        SetCurrentDirectoryA(directory.c_str());
    }
    StartProgram("cube2latlon");
    ShowFaultMessageBox();
}
