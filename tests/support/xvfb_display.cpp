// One private Xvfb server shared by every end-to-end test of a test program.
#include "tests/support/xvfb_display.h"

#include "tests/support/xvfb_server.h"

namespace {

// Started on first use; stopped when the test program ends.
TXvfbServer& Server() {
    static TXvfbServer server;
    static const bool started [[maybe_unused]] = server.Start();
    return server;
}

}  // namespace

std::string TestDisplay() { return Server().display(); }

std::string TestDisplayFailure() { return Server().failure(); }
