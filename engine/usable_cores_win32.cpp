// UsableCores on Windows: the processors of the process's affinity mask (start
// /affinity, a job object), so the converter starts no more threads than it can
// run. The mask covers the process's processor group, at most 64 processors.
#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

#include "engine/parallel_pass.h"

int UsableCores() {
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) != 0 &&
        process_mask != 0) {
        return std::popcount(static_cast<unsigned long long>(process_mask));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}
