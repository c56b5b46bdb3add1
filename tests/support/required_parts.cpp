// Whether a missing part fails the test or skips it.
#include "tests/support/required_parts.h"

#include <cstdlib>
#include <cstring>

bool AllPartsRequired() {
    const char* value = std::getenv("C2L_REQUIRE_ALL");
    return value != nullptr && std::strcmp(value, "1") == 0;
}
