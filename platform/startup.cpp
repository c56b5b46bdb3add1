// Start-up and the program's end: the application directory and title, the
// fault handlers, the exit handlers (newest first), EndProgram and the report of
// an uncaught error.
#include "platform/startup.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "platform/app_directory.h"
#include "platform/fault_handler.h"
#include "platform/platform.h"

namespace {

std::vector<std::function<void()>>& ExitHandlers() {
    static std::vector<std::function<void()>> handlers;
    return handlers;
}

// Runs each handler once, newest first; a handler that ends the program itself
// leaves the older ones to that ending.
void RunExitHandlers() {
    auto& handlers = ExitHandlers();
    while (!handlers.empty()) {
        std::function<void()> handler = std::move(handlers.back());
        handlers.pop_back();
        handler();
    }
}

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

const char* ApplicationTitle() { return "Quenrode Application"; }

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
    InstallFaultHandlers();
    std::set_terminate(OnTerminate);
    // Registered first, so it runs last: whatever the other handlers print is out.
    AddExitHandler([] { std::fflush(nullptr); });
}

void AddExitHandler(std::function<void()> handler) { ExitHandlers().push_back(std::move(handler)); }

void EndProgram(int status) {
    RunExitHandlers();
    std::fflush(nullptr);
    std::exit(status);
}

void ReportUncaughtError(const std::string& text) {
    for (char c : text) {
        std::fputc(static_cast<unsigned char>(c), stderr);
    }
    std::fputc('\n', stderr);
    std::fflush(stderr);
    RunExitHandlers();
    std::fflush(nullptr);
    std::exit(255);
}
