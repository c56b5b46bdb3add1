// TRatioReporter: keeps the fastest CPU and wall time of every benchmark and
// prints the requested ratios once every benchmark has run.
#include "bench/ratio_reporter.h"

#include <algorithm>
#include <cstdio>

void TRatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
        const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
        const double cpu = run.GetAdjustedCPUTime() / unit;
        const double real = run.GetAdjustedRealTime() / unit;
        auto [entry, inserted] = best_.try_emplace(run.benchmark_name(), Best{cpu, real});
        if (!inserted) {
            entry->second.cpu_seconds = std::min(entry->second.cpu_seconds, cpu);
            entry->second.real_seconds = std::min(entry->second.real_seconds, real);
        }
    }
}

void TRatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    bool header = false;
    for (const TBenchRatio& ratio : ratios_) {
        const auto top = best_.find(ratio.numerator);
        const auto bottom = best_.find(ratio.denominator);
        if (top == best_.end() || bottom == best_.end()) continue;  // filtered out or failed
        if (!header) {
            std::printf("\nRatios (fastest repetition of each side; CPU time, wall time):\n");
            header = true;
        }
        const double cpu = top->second.cpu_seconds / bottom->second.cpu_seconds;
        const double real = top->second.real_seconds / bottom->second.real_seconds;
        std::printf("  %-52s cpu %6.3f  wall %6.3f", ratio.label.c_str(), cpu, real);
        if (ratio.target > 0) {
            std::printf("  (target <= %.2f: %s)", ratio.target,
                        cpu <= ratio.target ? "met" : "MISSED");
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}
