// Decimal text of 32-bit integers, the extremes included.
#include "base/decimal_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

// INT32_MIN is listed apart because its magnitude, 2147483648, does not fit in int32_t; min() + 1
// checks the neighbour, whose negation does fit.
TEST(DecimalTextTest, DigitsWithSignForNegatives) {
    const struct {
        int32_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {10, "10"},
        {118, "118"},
        {-1, "-1"},
        {-90, "-90"},
        {1000000, "1000000"},
        {std::numeric_limits<int32_t>::max(), "2147483647"},
        {std::numeric_limits<int32_t>::min(), "-2147483648"},
        {std::numeric_limits<int32_t>::min() + 1, "-2147483647"},
    };
    for (const auto& c : cases) {
        // The streamed value names the failing row in the test output.
        EXPECT_EQ(DecimalText(c.value), c.text) << c.value;
    }
}

}  // namespace
