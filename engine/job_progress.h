// JobProgress: where a running job is, for a front end's progress line, read
// from any thread while the job's threads write it. Each phase counts its own
// units: the load the bytes read of its files, the pass the rows made (and,
// before its first row, the rows of its source's border grown), the save the
// rows handed to the encoder. Where the save runs beside the pass the job is
// in its pass until the last row is made and in its save after, and the two
// show one figure: the rows made and the rows encoded together, so it keeps
// moving while the encoder catches up and never goes back at the change.
#pragma once

#include <atomic>
#include <cstdint>

enum class JobPhase { kLoad, kPass, kSave };

struct PhaseCount {
    std::atomic<int64_t> done{0};
    std::atomic<int64_t> total{0};  // 0: not known yet

    bool Known() const { return total.load(std::memory_order_relaxed) > 0; }
    // done of total in whole percent, 0 to 100 (0 while total is not known).
    int Percent() const {
        const int64_t whole = total.load(std::memory_order_relaxed);
        const int64_t part = done.load(std::memory_order_relaxed);
        if (whole <= 0) {
            return 0;
        }
        return static_cast<int>(100 * (part < whole ? part : whole) / whole);
    }
};

struct JobProgress {
    std::atomic<JobPhase> phase{JobPhase::kLoad};
    PhaseCount load;
    PhaseCount growth;  // the source's border, grown before the pass's rows
    PhaseCount pass;
    PhaseCount save;
    std::atomic<bool> save_beside{false};  // the encoder takes the rows as they are made

    // Whether the current phase has a total, so a percentage means something.
    bool Counted() const {
        switch (phase.load()) {
            case JobPhase::kLoad:
                return load.Known();
            case JobPhase::kPass:
                return pass.Known();
            case JobPhase::kSave:
                break;
        }
        return save.Known();
    }

    // The whole percent of the current phase: the load's; the pass's parts
    // (growth, rows, and the encoder's rows beside it) each an equal share;
    // the save's alone, or with the pass as above where it ran beside it.
    int Percent() const {
        switch (phase.load()) {
            case JobPhase::kLoad:
                return load.Percent();
            case JobPhase::kPass:
                return PassPercent();
            case JobPhase::kSave:
                break;
        }
        return save_beside.load() ? PassPercent() : save.Percent();
    }

  private:
    int PassPercent() const {
        int sum = pass.Percent();
        int parts = 1;
        for (const PhaseCount* part : {&growth, &save}) {
            if (part->Known() && (part != &save || save_beside.load())) {
                sum += part->Percent();
                ++parts;
            }
        }
        return sum / parts;
    }
};

// A job's wall time cut at its milestones, so the three add up to the whole
// job for every number of threads: load from the start until the source is
// decoded and checked and the result made (pass work begun while the source
// still decodes counts here); pass from there until the pass's last row is
// made; save from there until the file is in place (where the save runs beside
// the pass, only the encoding left after the last row).
struct JobTimes {
    int32_t load_milliseconds = 0;
    int32_t pass_milliseconds = 0;
    int32_t save_milliseconds = 0;
};
