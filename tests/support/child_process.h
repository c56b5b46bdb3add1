// Runs the real executable as a child process for end-to-end tests: its own
// working directory and environment, stdout and stderr captured, bounded waits.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

struct ChildResult {
    bool exited = false;  // ended by exit() rather than a signal
    int status = -1;      // exit status, or the signal number when !exited
    std::string out;
    std::string err;
    long peak_kib = 0;  // the child's peak resident memory
};

class ChildProcess {
  public:
    // env entries replace or add to the test's own environment; an empty value removes.
    ChildProcess(const std::vector<std::string>& argv, const std::string& working_directory,
                 const std::map<std::string, std::string>& env = {});
    ~ChildProcess();  // kills the child if it is still running

    pid_t Pid() const { return pid_; }
    bool Running();
    // Waits up to timeout_ms; nullopt when the child is still running then.
    std::optional<ChildResult> Wait(int timeout_ms);
    void Signal(int signal_number);
    // Waits up to timeout_ms until the child holds path open (seen in /proc).
    bool WaitUntilOpen(const std::string& path, int timeout_ms);

  private:
    std::string ReadCaptured(const std::string& path) const;

    pid_t pid_ = -1;
    std::string out_path_;
    std::string err_path_;
    std::optional<ChildResult> result_;
};
