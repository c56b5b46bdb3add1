// Parts of the machine some tests cannot run without: the X server, xdotool. Run by
// hand, a test whose part is missing skips with the reason; under ./test, which sets
// C2L_REQUIRE_ALL=1, it fails instead, so the suite never passes a test it did not run.
#pragma once

#include <gtest/gtest.h>

// Whether C2L_REQUIRE_ALL is set to 1 in the environment.
bool AllPartsRequired();

// Ends the current test (or SetUp) for a missing part: a failure when every part is
// required, otherwise a skip. reason says what is missing.
#define C2L_MISSING_PART(reason)                                                       \
    do {                                                                               \
        if (AllPartsRequired()) {                                                      \
            GTEST_FAIL() << "required part missing: " << (reason)                      \
                         << " (C2L_REQUIRE_ALL=1 turns this skip into a failure)";     \
        }                                                                              \
        GTEST_SKIP() << (reason) << " (set C2L_REQUIRE_ALL=1 to make this a failure)"; \
    } while (false)
