// Runs --to tiles: installs the decoders, shows the progress line, hands the
// engine its job and words what comes back.
#include "convert/tile_command.h"

#include <cstdint>
#include <exception>
#include <string>

#include "base/clock.h"
#include "base/exit_status.h"
#include "convert/exit_status_of.h"
#include "convert/progress_line.h"
#include "engine/parallel_pass.h"
#include "image/loader.h"

namespace {

void SayError(const std::string& line) { SayProgressAwareLine("cube2latlon-convert: " + line); }

}  // namespace

int RunTileCommand(TileSetJob job, bool print_time) {
    // The clock starts before the decoders are installed, so --time counts them too.
    const int32_t start = MillisecondClock();
    if (job.jobs <= 0) {
        job.jobs = UsableCores();
    }
    InstallPixmapLoaders();
    JobProgress progress;
    JobEvents events;
    events.warn = SayError;
    events.progress = &progress;
    try {
        // One file means the line shows no "N of M files" part. Without a terminal this call does
        // nothing.
        StartProgressLine(1);
        ProgressJobStarted(job.input_name, &progress);
        const Status status = RunTileSetJob(job, events);
        // The job is ended and the ticker joined before any message, so the error never lands
        // beside a half-drawn line.
        ProgressJobEnded(&progress);
        StopProgressLine();
        if (!status.Ok()) {
            SayError(DescribeStatus(status));
            return ExitStatusOf(status);
        }
        if (print_time) {
            SayProgressAwareLine(std::to_string(WrappingDifference(MillisecondClock(), start)) +
                                 " ms");
        }
        return kStatusConverted;
    } catch (const std::exception& error) {
        // progress is a local: its pointer is taken out of the shown jobs before it goes out of
        // scope, even when an exception is raised.
        ProgressJobEnded(&progress);
        StopProgressLine();
        SayError(error.what());
        return kStatusInternal;
    }
}
