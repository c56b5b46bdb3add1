// Names of Windows exception codes, as the fault report prints them. A plain
// table, free of any system header, so it is built and tested everywhere.
#pragma once

#include <cstdint>

// The name for an exception code (0xC0000005 gives "EXCEPTION_ACCESS_VIOLATION");
// any code not in the table gives "EXCEPTION_UNKNOWN". The result is a string
// literal, so the exception filter can use it without allocating.
const char* ExceptionCodeName(uint32_t code);
