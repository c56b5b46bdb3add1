// A console reporter that also prints, after the last benchmark, the ratios of
// chosen pairs of benchmarks measured in the same run ("ours / reference"), from
// the fastest repetition of both sides and from their medians (when repetitions
// were asked for), beside the target each is held to.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

struct TBenchRatio {
    std::string label;      // what the ratio says, e.g. "pass with Escape / scalar pass"
    std::string numerator;  // full benchmark names, as printed in the table
    std::string denominator;
    double target;  // the ratio must not exceed this; 0 for none
};

class TRatioReporter : public benchmark::ConsoleReporter {
  public:
    explicit TRatioReporter(std::vector<TBenchRatio> ratios) : ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

  private:
    struct Times {  // seconds; 0 where no run reported it
        double fastest_cpu = 0;
        double fastest_real = 0;
        double median_cpu = 0;
        double median_real = 0;
    };
    std::vector<TBenchRatio> ratios_;
    std::map<std::string, Times> times_;  // per benchmark name, without aggregate suffix
};
