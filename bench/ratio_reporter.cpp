// TRatioReporter: keeps the fastest and the median CPU and wall time of every
// benchmark and prints the requested ratios once every benchmark has run.
#include "bench/ratio_reporter.h"

#include <algorithm>
#include <cstdio>

namespace {

// 0 means no time has been kept yet, so the first time is taken as it is and later ones can only
// lower it: 0, then 3.2, then 2.9 leaves 2.9.
void KeepFastest(double& kept, double seconds) {
    kept = kept > 0 ? std::min(kept, seconds) : seconds;
}

// "  1.234" or "      -" when either side is missing.
void PrintRatio(double top, double bottom) {
    // 0 is what Times holds for a value no run reported, so when either side is 0 the dash is
    // printed instead of a quotient.
    if (top > 0 && bottom > 0) {
        std::printf(" %6.3f", top / bottom);
    } else {
        std::printf("      -");
    }
}

}  // namespace

void TRatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred) continue;
        // The adjusted times come in the run's own unit, and dividing by that unit's multiplier
        // gives seconds: 12.5 ms / 1000 = 0.0125 s.
        const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
        const double cpu = run.GetAdjustedCPUTime() / unit;
        const double real = run.GetAdjustedRealTime() / unit;
        // Aggregates carry their kind in aggregate_name, not in run_name, so a benchmark's
        // repetitions and its median share one entry.
        Times& times = times_[run.run_name.str()];
        // Each repetition can lower the fastest time. Of the aggregates only the median is kept,
        // and it is reported only when repetitions were asked for.
        if (run.run_type == Run::RT_Iteration) {
            KeepFastest(times.fastest_cpu, cpu);
            KeepFastest(times.fastest_real, real);
        } else if (run.aggregate_name == "median") {
            times.median_cpu = cpu;
            times.median_real = real;
        }
    }
}

void TRatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    bool header = false;
    for (const TBenchRatio& ratio : ratios_) {
        const auto top = times_.find(ratio.numerator);
        const auto bottom = times_.find(ratio.denominator);
        if (top == times_.end() || bottom == times_.end()) continue;  // filtered out or failed
        const Times& a = top->second;
        const Times& b = bottom->second;
        // The header goes out just before the first ratio whose two sides both ran, so a run that
        // filtered out every pair prints no header.
        if (!header) {
            std::printf(
                "\nRatios (CPU time of the fastest repetition and of the median; wall time "
                "of the fastest):\n");
            std::printf("  %-50s %7s %7s %7s\n", "", "cpu", "median", "wall");
            header = true;
        }
        std::printf("  %-50s", ratio.label.c_str());
        PrintRatio(a.fastest_cpu, b.fastest_cpu);
        PrintRatio(a.median_cpu, b.median_cpu);
        PrintRatio(a.fastest_real, b.fastest_real);
        if (ratio.target > 0) {
            // The verdict uses the fastest CPU times, and uses the medians only when either
            // fastest time is missing.
            const double cpu = a.fastest_cpu > 0 && b.fastest_cpu > 0
                                   ? a.fastest_cpu / b.fastest_cpu
                                   : a.median_cpu / b.median_cpu;
            std::printf("  target <= %.2f: %s", ratio.target,
                        cpu <= ratio.target ? "met" : "MISSED");
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}
