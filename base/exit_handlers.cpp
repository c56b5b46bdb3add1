// The program's end: the exit handlers (newest first), EndProgram and the
// report of an uncaught error.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/exit_status.h"
#include "base/process.h"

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

}  // namespace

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
    std::exit(kStatusUncaughtError);
}
