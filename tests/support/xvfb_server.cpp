// Starts and stops a private Xvfb server.
#include "tests/support/xvfb_server.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

bool TXvfbServer::Start(const std::string& screen) {
    // A server left running by an earlier Start is stopped first, so one object holds at most one
    // Xvfb.
    Stop();
    failure_.clear();
    int report[2];
    if (pipe(report) != 0) {
        failure_ = "cannot make a pipe for Xvfb";
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        close(report[0]);
        close(report[1]);
        failure_ = "cannot fork to start Xvfb";
        return false;
    }
    if (pid == 0) {
        close(report[0]);
        // Xvfb's output goes to /dev/null so it does not mix with the test output; if that cannot
        // be opened the child keeps the parent's streams.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        const std::string fd = std::to_string(report[1]);
        // -displayfd makes Xvfb pick a free display number and write it on the inherited write
        // end; -noreset keeps it alive when its last client leaves.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent drops its copy of the write end so that only Xvfb holds it and its exit reads as
    // end of file.
    close(report[1]);
    pid_ = pid;
    // The server writes its display number and a newline once it accepts clients. On a
    // loaded machine that can take a while; the pipe closes early if the server ends.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(kStartSeconds);
    std::string number;
    bool ended = false;
    bool complete = false;
    while (!complete && !ended) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd wait_for{report[0], POLLIN, 0};
        const int ready = poll(&wait_for, 1, static_cast<int>(left.count()));
        // An interrupted poll or read is retried; the time left is recomputed on every pass, so
        // the whole wait keeps to kStartSeconds.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char c;
        const ssize_t got = read(report[0], &c, 1);
        if (got < 0 && errno == EINTR) continue;
        // One byte at a time stops exactly at the newline; 0 or an error means the server has
        // closed the pipe.
        if (got != 1) {
            ended = true;
        } else if (c == '\n') {
            complete = true;
        } else {
            number.push_back(c);
        }
    }
    close(report[0]);
    if (!complete || number.empty()) {
        int status = 0;
        // Only a server seen to end is reaped here so its status can be read; pid_ is cleared so
        // that Stop sends no signal to a reaped process.
        const bool exited = ended && waitpid(pid, &status, 0) == pid;
        if (exited) pid_ = -1;
        Stop();
        // Status 127 comes from the child's _exit after execlp could not start Xvfb.
        if (exited && WIFEXITED(status) && WEXITSTATUS(status) == 127) {
            failure_ = "Xvfb is not installed (not found on PATH)";
        } else if (ended) {
            failure_ = "Xvfb ended before it reported its display";
        } else {
            failure_ =
                "Xvfb did not report its display within " + std::to_string(kStartSeconds) + " s";
        }
        return false;
    }
    display_ = ":" + number;
    // DISPLAY is set for the whole test program, so X clients started afterwards reach this server
    // by default.
    setenv("DISPLAY", display_.c_str(), 1);
    return true;
}

void TXvfbServer::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // The blocking wait reaps the server so no zombie is left behind.
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    display_.clear();
}
