// Start-up of both programs: the fault and termination-signal handlers, the
// report of an error nothing catches, the final flush; for the window program
// also the application directory made current.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "base/app_directory.h"
#include "base/fault_handler.h"
#include "base/process.h"

namespace {

std::string ExecutablePath() {
    std::string path(256, '\0');
    while (true) {
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) return "";
        if (static_cast<size_t>(length) < path.size()) {
            path.resize(static_cast<size_t>(length));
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

    InstallFaultHandlers(program_name);
    std::set_terminate(OnTerminate);
    // Registered first, so it runs last: whatever the other handlers print is out.
    AddExitHandler([] { std::fflush(nullptr); });
}

void StartUp(int argc, char** argv) {
    // The arguments are collected and not used.
    (void)argc;
    (void)argv;
    static bool started = false;
    if (started) return;
    started = true;

    const std::string directory = ApplicationDirectory(ExecutablePath(), PathRules::kPosix);
    if (!directory.empty() && chdir(directory.c_str()) != 0) {
        // The directory stays as it was; the files are then looked for there.
    }
    StartProgram("cube2latlon");
}
