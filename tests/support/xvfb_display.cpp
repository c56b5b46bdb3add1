// One private Xvfb server shared by every end-to-end test of a test program.
#include "tests/support/xvfb_display.h"

#include "tests/support/xvfb_server.h"

std::string TestDisplay() {
    // Started on first use; stopped when the test program ends.
    static TXvfbServer server;
    static const bool started = server.Start();
    return started ? server.display() : std::string();
}
