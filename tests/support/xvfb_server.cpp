// Starts and stops a private Xvfb server.
#include "tests/support/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

bool TXvfbServer::Start(const std::string& screen) {
    Stop();
    int report[2];
    if (pipe(report) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (pid == 0) {
        close(report[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        const std::string fd = std::to_string(report[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(report[1]);
    pid_ = pid;
    // The server writes its display number and a newline once it accepts clients.
    std::string number;
    pollfd wait_for{report[0], POLLIN, 0};
    while (poll(&wait_for, 1, 20000) > 0) {
        char c;
        if (read(report[0], &c, 1) != 1 || c == '\n') break;
        number.push_back(c);
    }
    close(report[0]);
    if (number.empty()) {
        Stop();
        return false;
    }
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
    return true;
}

void TXvfbServer::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    display_.clear();
}
