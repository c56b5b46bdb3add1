// ConversionJob: one conversion, told without any command line: where the
// source is (a file, six face files, bytes already read, or images already
// decoded), where the result goes (files, or the caller's hands), the two
// projections (from and to: a cube map in any layout, the panorama or a view),
// the geometry and sampling, the size and the kind of file written.
// RunConversionJob carries it out in one step list for every pair and depth:
// open each file once, load, refuse or warn, create the result, the timed
// pass, save. The pass is chosen once from the job's two sides.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/conversion_limits.h"
#include "engine/frame_packing.h"
#include "engine/job_progress.h"
#include "engine/job_projection.h"
#include "engine/output_target.h"
#include "engine/status.h"
#include "projection/centred_geometry.h"
#include "projection/cube_layouts.h"
#include "sampling/sampling_options.h"

// A source already in memory: the images a load would give, one (a cube map
// in one image, or a panorama) or six in kCubeFaces order (six faces). deep:
// PIXEL_RGBA_FLOAT pixmaps holding what image/deep_image.h says a deep load
// holds, and the job runs a deep pass; otherwise 8-bit pixmaps as the
// ordinary decoder chain gives them, and the job's format decides (a deep
// pass widens them as the deep chain would).
struct PreloadedSource {
    struct Image {
        PixmapRef pixels;
        bool linear = false;  // deep values are linear light
    };
    std::vector<Image> images;
    bool deep = false;
};

// Takes a job's result instead of its save: the panorama, the cube map's one
// image, or its six face images in kCubeFaces order. Deep results
// (PIXEL_RGBA_FLOAT) are in the output format's encoding, as the save would
// get them; 8-bit ones are PIXEL_RGB888.
using ResultSink = std::function<void(std::vector<PixmapRef>& images)>;

struct ConversionJob {
    std::string input;       // a file, or a name holding {face} for six face files
    std::string input_name;  // what messages call a single input
    // The whole input already read (from a pipe, say), taken by the job; when
    // null the files named by input are read.
    std::string* input_bytes = nullptr;
    // When not null, the source itself, read in place of any file (input and
    // input_name then only name it in messages, {face} in input standing for
    // each of six faces).
    const PreloadedSource* preloaded = nullptr;
    OutputTarget output;     // a file name holding {face} stands for six face files
    ResultSink result_sink;  // when set, takes the result and nothing is saved
    // What the source is and what it becomes. A cube map made needs its
    // layout; a source left as kAuto is found from its file (engine/job_input.h).
    JobProjection from = JobProjection::CubeMap(CubeLayout::kHcross);
    JobProjection to = JobProjection::Panorama();
    PanoramaGeometry geometry = PanoramaGeometry::kExact;  // centred whenever sampling is not plain
    SamplingOptions sampling;
    // How the source's file and the result's pack their frames
    // (engine/frame_packing.h): the source's unpacked once decoded, the
    // result's packed before it is saved. A transposed result's width and
    // height are those of the image written.
    FramePacking input_frame;
    FramePacking output_frame;
    // Of the panorama made (its height is width / 2), or of a view; 0: a
    // panorama's own for a panorama from one, else kDefaultJobWidth.
    int width = kDefaultJobWidth;
    int face_size = 0;  // of the cube map made; 0: from the source (engine/conversion_job.cpp)
    FaceNaming face_naming = FaceNaming::kWords;  // of six face files, either side
    int jobs = 1;                                 // threads for the pass, at least 1
    OutputFormat format;
    // A stream of video frames (engine/stream_job.h) rather than one image:
    // yuv4mpeg2, or raw frames of frame_width x frame_height (0: not given).
    struct Frames {
        bool asked = false;
        bool raw = false;
        int frame_width = 0;
        int frame_height = 0;
    } frames;
};

// What the job tells its caller while it works. Every member may be empty.
struct JobEvents {
    // A source converted all the same has something a person should know:
    // one line naming the file.
    std::function<void(const std::string& line)> warn;
    // The pass over rows_total rows has begun on file; rows_done (when not null)
    // counts the finished rows until pass_ended.
    std::function<void(const std::string& file, int rows_total, const std::atomic<int>* rows_done)>
        pass_started;
    std::function<void()> pass_ended;
    // Both of these are called one at a time, from whichever of the job's
    // threads is at work (so they must not raise), and only when set: a job
    // without them runs as before.
    // Told of the rows the pass has made of its rows_total (the panorama's
    // rows; for a cube map the texel rows of its six faces): before the pass,
    // between its row strips, never going back, and once all are made.
    std::function<void(int rows_done, int rows_total)> rows_made;
    // Asked before the pass, between its row strips and before the save: true
    // cancels the job. No strip is made after it, nothing is saved (a file
    // written beside the pass is dropped, the old one left as it was), and the
    // job returns a status of kind kCancelled.
    std::function<bool()> cancel_requested;
    // When not null, kept up to date with the job's phase and how far into it
    // the job is (engine/job_progress.h), for a progress line read on another
    // thread; it must outlive the job.
    JobProgress* progress = nullptr;
};

// The face size of the cube map job makes, as it asks for it: its face size,
// else its width or height as its layout's blocks across or down (v360's w
// and h); 0: from the source. The rule book has checked that they agree.
int CubeFaceSizeAsked(const ConversionJob& job);

// Carries out job. pass_milliseconds gets the pass's time: from its start to
// its last row (where the save runs beside the pass, that is the time until the
// last row was made, the save's tail not included). times, when given, gets
// the job's wall time cut into load, pass and save (engine/job_progress.h).
Status RunConversionJob(const ConversionJob& job, const JobEvents& events,
                        int32_t& pass_milliseconds, JobTimes* times = nullptr);
