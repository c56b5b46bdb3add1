// The stream job from the command line: its input opened, its job made, its
// end worded.
#include "convert/stream_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/clock.h"
#include "base/exit_status.h"
#include "convert/progress_line.h"
#include "convert/standard_input_system.h"
#include "convert/standard_output_copy.h"
#include "engine/parallel_pass.h"
#include "engine/stream_job.h"

namespace {

// Goes through SayProgressAwareLine, so a drawn progress line is wiped before the message.
void SayError(const std::string& line) { SayProgressAwareLine("cube2latlon-convert: " + line); }

// kInternal, kCancelled and any kind not listed all fall through to kStatusInternal.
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

int RunStreamCommand(const ConvertOptions& options) {
    const bool from_standard_input = options.input == kStandardStreamName;
    std::FILE* file = nullptr;
    if (from_standard_input) {
        // Standard input is read through stdin itself. This call only puts it into binary mode;
        // the size it returns is not needed for a stream.
        PrepareStandardInput();
        file = stdin;
    } else {
        file = std::fopen(options.input.c_str(), "rb");
        if (file == nullptr) {
            SayError(options.input + ": " + std::strerror(errno));
            return kStatusBadInput;
        }
    }
    TCStream input(file);
    StreamJob job;
    job.input = &input;
    job.input_name = from_standard_input ? "standard input" : options.input;
    // Frames are Y4M unless raw frames were asked for. Raw frames carry no header, so their colour
    // and frame size come from the options.
    job.y4m = !options.frames.raw;
    job.raw_format.colour = options.raw_colour;
    job.raw_format.width = options.frames.frame_width;
    job.raw_format.height = options.frames.frame_height;
    job.from = options.from;
    job.to = options.to;
    job.width = options.width;
    job.sampling = options.sampling;
    // A jobs count of 0 or less means every usable core.
    job.jobs = options.jobs > 0 ? options.jobs : UsableCores();
    if (options.output == kStandardStreamName) {
        // For standard output the job is given a function that opens a duplicate of it. Closing
        // that duplicate reports the last write's failure while descriptor 1 stays open.
        job.open_stream = OpenStandardOutputCopy;
        job.output_name = "standard output";
    } else {
        job.output_file = options.output;
        job.output_name = options.output;
    }
    // The clock starts before the job, so the time reported includes planning.
    const int32_t start = MillisecondClock();
    StreamCounts counts;
    const Status status = RunStreamJob(job, counts);
    if (!status.Ok()) {
        SayError(DescribeStatus(status));
        return ExitStatusOf(status);
    }
    if (options.print_time) {
        // The clock is a wrapping 32-bit count of milliseconds; WrappingDifference gives the
        // elapsed time even across a wrap.
        const long long milliseconds = WrappingDifference(MillisecondClock(), start);
        // The rate leaves out the plan's time. For example, 300 frames in 2500 ms with a 500 ms
        // plan gives 300000 / 2000 = 150 frames a second; when the plan took all the time, the
        // rate is 0.
        const double rate = milliseconds > counts.plan_milliseconds
                                ? 1000.0 * static_cast<double>(counts.frames) /
                                      static_cast<double>(milliseconds - counts.plan_milliseconds)
                                : 0;
        // snprintf cuts off anything beyond the buffer's 200 bytes.
        char line[200];
        std::snprintf(line, sizeof line,
                      "%lld frames, plan %lld ms (%lld pixels of its planes read taps of their "
                      "own), %lld ms in all: %.2f frames a second after the plan",
                      counts.frames, counts.plan_milliseconds, counts.explicit_pixels, milliseconds,
                      rate);
        SayProgressAwareLine(line);
    }
    return kStatusConverted;
}
