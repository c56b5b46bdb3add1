// The exception code -> name table of the Windows fault report.
#include "base/exception_code_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ExceptionCodeNameTest, NamesTheKnownCodesAndNoOthers) {
    const struct {
        uint32_t code;
        const char* name;
    } cases[] = {
        {0xC0000005u, "EXCEPTION_ACCESS_VIOLATION"},
        {0xC00000FDu, "EXCEPTION_STACK_OVERFLOW"},
        {0x80000003u, "EXCEPTION_BREAKPOINT"},
        {0xC0000094u, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {0xC0000092u, "EXCEPTION_FLT_STACK_CHECK"},
        {0xC0000025u, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
        {0x80000001u, "EXCEPTION_UNKNOWN"},  // a guard page: not in the table
        {0xC0000097u, "EXCEPTION_UNKNOWN"},  // one past the last floating-point code
        {0u, "EXCEPTION_UNKNOWN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(ExceptionCodeName(c.code)), c.name) << std::hex << c.code;
    }
}

}  // namespace
