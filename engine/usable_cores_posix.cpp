// UsableCores on Linux: the CPUs of the process's affinity mask, so a job run
// under taskset or in a container with fewer CPUs starts no more threads than it
// can run.
#include <sched.h>

#include <algorithm>
#include <thread>

#include "engine/parallel_pass.h"

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}
