// For the tests that run once per path through CUBE2LATLON_CPU (ctest entries
// with a suffix /cpu_PATH, see c2l_add_gtest_per_cpu_path): a path this
// processor cannot run is a skipped test that says so, not a pass.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/cpu_path.h"

#define C2L_SKIP_UNLESS_CPU_PATH_RUNS()                        \
    do {                                                       \
        const std::string cpu_refusal = CpuPathRefusal();      \
        if (!cpu_refusal.empty()) GTEST_SKIP() << cpu_refusal; \
    } while (false)
