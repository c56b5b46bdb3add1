// The fork, the privilege drop in its fixed order (groups first, the user last,
// since a process that is no longer root may change neither), and the pipe back.
#include "tests/support/unprivileged_run.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// The exit status of a child that could not become the ordinary user.
constexpr int kDropFailed = 3;

bool DropPrivileges() {
    if (geteuid() != 0) {
        return true;
    }
    return setgroups(0, nullptr) == 0 && setgid(kUnprivilegedId) == 0 &&
           setuid(kUnprivilegedId) == 0 && geteuid() == kUnprivilegedId;
}

void WriteAll(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += static_cast<size_t>(n);
    }
}

}  // namespace

std::optional<std::string> RunUnprivileged(const std::function<std::string()>& step) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        return std::nullopt;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        return std::nullopt;
    }
    if (child == 0) {
        close(pipe_ends[0]);
        if (!DropPrivileges()) {
            _exit(kDropFailed);
        }
        WriteAll(pipe_ends[1], step());
        _exit(0);
    }
    close(pipe_ends[1]);
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(pipe_ends[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(pipe_ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return text;
}
