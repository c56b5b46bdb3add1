// What every refusal of the converter looks like, for its end-to-end tests: its
// exit status, nothing on standard output, and one line on standard error that
// begins with the program's name and the reason, ending in " (see --help)"
// exactly when the command line itself is wrong.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/child_process.h"

// result refused with status, its line beginning "cube2latlon-convert: " +
// begins (the whole reason, or its start); usage: it points at --help.
inline void ExpectOneLineRefusal(const ChildResult& result, int status, const std::string& begins,
                                 bool usage) {
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, status) << result.err;
    EXPECT_EQ(result.out, "");
    const std::string line = "cube2latlon-convert: " + begins;
    EXPECT_EQ(result.err.rfind(line, 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    EXPECT_EQ(result.err.ends_with(" (see --help)\n"), usage) << result.err;
}
