// forkpty, then the master side read until the slave side closes and the child
// reaped, within one deadline.
#include "tests/support/terminal_run.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

TerminalRun RunOnATerminal(const std::vector<std::string>& args, const std::string& folder,
                           std::chrono::milliseconds time_limit) {
    // The strings are copied so non-const char pointers can be taken for execv; argv must not
    // change after this, or the pointers would dangle.
    std::vector<std::string> argv = args;
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        // In the child a failed chdir or execv ends with status 127 through _exit, which skips the
        // parent's atexit handlers and stream flushes.
        if (chdir(folder.c_str()) == 0) {
            execv(pointers[0], pointers.data());
        }
        _exit(127);
    }
    TerminalRun run;
    if (child < 0) {
        run.failure = std::string("forkpty: ") + std::strerror(errno);
        return run;
    }
    // Read until the slave side closes (EIO on Linux) or the time is up.
    const auto deadline = std::chrono::steady_clock::now() + time_limit;
    char piece[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{master, POLLIN, 0};
        // Polling in 100 ms steps lets the deadline be checked while the program prints nothing.
        if (poll(&ready, 1, 100) <= 0) continue;
        const ssize_t got = read(master, piece, sizeof piece);
        // A read after the slave side closes fails (EIO on Linux), which ends the loop just like
        // end of file.
        if (got <= 0) break;
        run.shown.append(piece, static_cast<size_t>(got));
    }
    int status = 0;
    pid_t ended = 0;
    // The child is reaped without blocking, checked every 5 ms, within the deadline left over from
    // reading.
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child still running is killed and then reaped with a blocking wait, so status holds the
    // signal and run.status becomes -1.
    if (ended != child) {
        kill(child, SIGKILL);
        run.failure = "program did not finish";
        waitpid(child, &status, 0);
    }
    close(master);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
