// A private X server for end-to-end tests: Xvfb on a free display number,
// started on first use and stopped when the test program ends.
#pragma once

#include <string>

// The display name (":N") of the shared test server, or "" when Xvfb cannot run
// here; then TestDisplayFailure() says why.
std::string TestDisplay();
std::string TestDisplayFailure();
