// Runs --to tiles: installs the decoders, shows the progress line, hands the
// engine its job and words what comes back.
#include "convert/tile_command.h"

#include <exception>

#include "base/exit_status.h"
#include "convert/progress_line.h"
#include "engine/parallel_pass.h"
#include "image/loader.h"

namespace {

void SayError(const std::string& line) { SayProgressAwareLine("cube2latlon-convert: " + line); }

int ExitStatusOf(const Status& status) {
    switch (status.kind) {
        case Status::kOk:
            return kStatusConverted;
        case Status::kBadInput:
            return kStatusBadInput;
        case Status::kCannotWrite:
            return kStatusCannotWrite;
        case Status::kBadOptions:
            return kStatusUsage;
        case Status::kInternal:
        case Status::kCancelled:
            break;
    }
    return kStatusInternal;
}

}  // namespace

int RunTileCommand(const TileOptions& options) {
    TileSetJob job = options.job;
    if (job.jobs <= 0) {
        job.jobs = UsableCores();
    }
    InstallPixmapLoaders();
    JobProgress progress;
    JobEvents events;
    events.warn = SayError;
    events.progress = &progress;
    try {
        StartProgressLine(1);
        ProgressJobStarted(job.input_name, &progress);
        const Status status = RunTileSetJob(job, events);
        ProgressJobEnded(&progress);
        StopProgressLine();
        if (!status.Ok()) {
            SayError(DescribeStatus(status));
            return ExitStatusOf(status);
        }
        return kStatusConverted;
    } catch (const std::exception& error) {
        ProgressJobEnded(&progress);
        StopProgressLine();
        SayError(error.what());
        return kStatusInternal;
    }
}
