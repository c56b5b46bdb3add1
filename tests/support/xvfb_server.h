// A private Xvfb server for tests: started on a free display that the server
// picks itself (-displayfd), made the DISPLAY of this process, stopped at the end.
#pragma once

#include <sys/types.h>

#include <string>

class TXvfbServer {
  public:
    TXvfbServer() = default;
    TXvfbServer(const TXvfbServer&) = delete;
    TXvfbServer& operator=(const TXvfbServer&) = delete;
    ~TXvfbServer() { Stop(); }

    // How long the server may take to accept clients; generous, for a loaded machine.
    static constexpr int kStartSeconds = 90;

    // Starts "Xvfb -screen 0 <screen>" and sets DISPLAY; false when Xvfb cannot be
    // started (not installed, or it ends) or does not report its display in time.
    bool Start(const std::string& screen = "2560x1600x24");
    void Stop();

    const std::string& display() const { return display_; }
    // Why the last Start failed, for the test's skip or failure message.
    const std::string& failure() const { return failure_; }

  private:
    std::string failure_;
    pid_t pid_ = -1;
    std::string display_;
};
