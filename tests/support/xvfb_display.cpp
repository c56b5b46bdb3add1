// Starts Xvfb with -displayfd so the server itself picks a free display number.
#include "tests/support/xvfb_display.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

pid_t server_pid = -1;

void StopServer() {
    if (server_pid > 0) {
        kill(server_pid, SIGTERM);
        waitpid(server_pid, nullptr, 0);
        server_pid = -1;
    }
}

std::string StartServer() {
    int fds[2];
    if (pipe(fds) != 0) {
        return "";
    }
    server_pid = fork();
    if (server_pid == 0) {
        close(fds[0]);
        const std::string fd_text = std::to_string(fds[1]);
        // Larger than the 2048 x 1024 window so the whole client area is on screen.
        execlp("Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "2560x1600x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        StopServer();
        return "";
    }
    std::atexit(StopServer);
    return ":" + number;
}

}  // namespace

std::string TestDisplay() {
    static const std::string display = StartServer();
    return display;
}
