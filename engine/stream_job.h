// A stream job: video frames converted one after another, as ffmpeg pipes
// them (yuv4mpeg2, or raw rgb24 and gbrp frames of a size the caller gives).
// The plan of each plane geometry (engine/stream_plan.h) is made once, before
// the first frame, and every frame is its weighted sums, in row strips on
// every job's thread; a reader and a writer thread run beside, a few frames in
// flight whatever the stream's length, the frames written in order. A stream
// cut inside a frame ends with the frames that arrived whole; a file OUTPUT is
// written beside its name and renamed in only once the last frame is in it.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "engine/conversion_job.h"
#include "engine/job_projection.h"
#include "engine/status.h"
#include "image/frame_format.h"
#include "image/stream.h"
#include "sampling/sampling_options.h"

struct StreamJob {
    TStream* input = nullptr;  // the frames, as read from the start
    std::string input_name;    // what messages call it
    bool y4m = true;           // else raw frames of raw_format's colour and size
    FrameFormat raw_format;
    JobProjection from =
        JobProjection::Auto();  // a panorama or a view; auto: a 2:1 frame's panorama
    JobProjection to = JobProjection::Panorama();
    int width = 0;  // of the frames made; 0: the source frames'
    SamplingOptions sampling;
    int jobs = 1;
    std::string output_file;                  // replaced whole; empty: open_stream's
    std::function<std::FILE*()> open_stream;  // standard output, say
    std::string output_name;                  // what messages call the output
};

// What came of a stream job.
struct StreamCounts {
    long long frames = 0;           // written whole
    bool cut = false;               // the stream ended inside a frame
    long long explicit_pixels = 0;  // of the plans, those reading taps of their own
    long long plan_milliseconds = 0;
};

// Runs job; the frames written are counted in counts, whatever the status.
// A cut stream returns kBadInput with the frames before the cut written.
Status RunStreamJob(const StreamJob& job, StreamCounts& counts);
