// Child processes for end-to-end tests.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// The process's own environment, read below as the base that the env entries override.
extern char** environ;

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::string& working_directory,
                           const std::map<std::string, std::string>& env) {
    // mkstemp replaces the XXXXXX in place, so these arrays hold the real names afterwards; the
    // files outlive the child and are read back by path once it has ended.
    char out_template[] = "/tmp/c2l-child-out-XXXXXX";
    char err_template[] = "/tmp/c2l-child-err-XXXXXX";
    const int out_fd = mkstemp(out_template);
    const int err_fd = mkstemp(err_template);
    if (out_fd < 0 || err_fd < 0) {
        throw std::runtime_error("cannot create capture files");
    }
    out_path_ = out_template;
    err_path_ = err_template;

    // The test's environment is split at the first '=', so a value that itself holds '=' stays
    // whole; env then overrides it name by name, an empty value deleting the name, and the map's
    // ordering gives the child a sorted environment.
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals != std::string::npos) {
            merged[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    for (const auto& [name, value] : env) {
        if (value.empty()) {
            merged.erase(name);
        } else {
            merged[name] = value;
        }
    }
    // Built before fork, so the child only takes pointers into strings that already exist.
    std::vector<std::string> env_strings;
    for (const auto& [name, value] : merged) {
        env_strings.push_back(name + "=" + value);
    }

    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        // execve wants arrays of non-const char* that end in a null pointer; the pointers stay
        // valid because the child changes none of these strings before exec.
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : env_strings) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        // stdin reads from /dev/null so a child that waits for input sees end of file, while
        // stdout and stderr go to the capture files.
        const int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        // 126 marks a working directory that could not be entered and 127 a program that could not
        // be started, both through _exit so the forked copy runs none of the parent's exit
        // handlers.
        if (chdir(working_directory.c_str()) != 0) {
            _exit(126);
        }
        // args[0] is taken as a path as it stands, because execve searches no PATH.
        execve(args[0], args.data(), envp.data());
#ifdef C2L_TEST_EMULATOR
        // A cross-build's program, which this machine cannot run itself: through
        // the emulator the tests themselves run under (its words, space-separated).
        if (errno == ENOEXEC) {
            static char emulator[] = C2L_TEST_EMULATOR;
            std::vector<char*> emulated;
            // strtok writes into the static copy, which is harmless here because this runs only in
            // the child, and the child either becomes the emulator or exits.
            for (char* word = std::strtok(emulator, " "); word != nullptr;
                 word = std::strtok(nullptr, " ")) {
                emulated.push_back(word);
            }
            // The program's own arguments, with their closing null pointer, follow the emulator's
            // words.
            emulated.insert(emulated.end(), args.begin(), args.end());
            execve(emulated[0], emulated.data(), envp.data());
        }
#endif
        _exit(127);
    }
    // The parent no longer needs its copies of the capture descriptors, because the child keeps
    // its own.
    close(out_fd);
    close(err_fd);
}

ChildProcess::~ChildProcess() {
    // SIGKILL followed by a bounded wait reaps the child, so it is not left as a zombie when the
    // capture files are removed.
    if (Running()) {
        kill(pid_, SIGKILL);
        Wait(5000);
    }
    unlink(out_path_.c_str());
    unlink(err_path_.c_str());
}

bool ChildProcess::Running() {
    if (result_ || pid_ <= 0) {
        return false;
    }
    // Wait(0) calls wait4 exactly once, because the deadline has already passed after the first
    // try.
    return !Wait(0).has_value();
}

std::optional<ChildResult> ChildProcess::Wait(int timeout_ms) {
    // wait4 reaps a child only once, so the first result is kept and returned on every later call.
    if (result_) {
        return result_;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        rusage usage{};
        const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
        if (done == pid_) {
            ChildResult result;
            // ru_maxrss is counted in kilobytes on Linux.
            result.peak_kib = usage.ru_maxrss;
            result.exited = WIFEXITED(status);
            result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
            // The capture files are read only after the child has ended, so they hold everything
            // it wrote.
            result.out = ReadCaptured(out_path_);
            result.err = ReadCaptured(err_path_);
            result_ = result;
            return result_;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        // Polls every 5 ms until the child ends or the deadline passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void ChildProcess::Signal(int signal_number) {
    // Once the child is reaped its pid may be reused, so no signal is sent after a result exists.
    if (!result_ && pid_ > 0) {
        kill(pid_, signal_number);
    }
}

bool ChildProcess::WaitUntilOpen(const std::string& path, int timeout_ms) {
    // The fd links in /proc hold resolved absolute paths, so the wanted path is made canonical
    // first to let them compare equal.
    const std::filesystem::path wanted = std::filesystem::weakly_canonical(path);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    const std::string fd_folder = "/proc/" + std::to_string(pid_) + "/fd";
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        // Failures land in error codes: a folder that vanishes as the child ends gives an empty
        // listing and a vanished link gives an empty path, so polling simply goes on every 2 ms
        // until the deadline.
        for (const auto& entry : std::filesystem::directory_iterator(fd_folder, error)) {
            std::error_code link_error;
            if (std::filesystem::read_symlink(entry.path(), link_error) == wanted) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

std::string ChildProcess::ReadCaptured(const std::string& path) const {
    // Binary mode keeps the bytes exactly as the child wrote them.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
