// The termination-signal handlers of cube2latlon-convert. Only async-signal-safe
// calls: the save's own cleanup, resetting the action and raising again.
#include "app/save_interrupt.h"

#include <signal.h>

#include "image/output_file.h"

namespace {

void OnTerminationSignal(int signal_number) {
    RemovePendingSaveTemporary();
    // Raised again with the default action; it is delivered when this handler
    // returns (the signal is blocked meanwhile) and ends the process.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

}  // namespace

void InstallSaveInterruptCleanup() {
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&action.sa_mask, signal_number);
    }
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal the caller ignores (nohup, a background job) stays ignored.
        struct sigaction current {};
        if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(signal_number, &action, nullptr);
    }
}
