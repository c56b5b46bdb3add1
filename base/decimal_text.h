// Decimal text of a 32-bit integer, as the viewer writes the conversion time.
#pragma once

#include <cstdint>
#include <string>

// The digits of value with a leading "-" when it is negative; INT32_MIN gives
// "-2147483648".
std::string DecimalText(int32_t value);
