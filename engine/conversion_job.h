// ConversionJob: one conversion, told without any command line: where the
// source is (a file, six face files, or bytes already read), where the result
// goes, the cube-map layout on either side, the geometry and sampling, the
// size and the kind of file written. RunConversionJob carries it out in one
// step list for every direction and depth: open each file once, load, refuse
// or warn, create the result, the timed pass, save. The pass is chosen once
// from the job and the source's kind (engine/conversion_plan.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/output_target.h"
#include "engine/status.h"
#include "projection/centred_geometry.h"
#include "projection/cube_layouts.h"
#include "projection/view_projections.h"
#include "sampling/sampling_options.h"

struct ConversionJob {
    std::string input;       // a file, or a name holding {face} for six face files
    std::string input_name;  // what messages call a single input
    // The whole input already read (from a pipe, say), taken by the job; when
    // null the files named by input are read.
    std::string* input_bytes = nullptr;
    OutputTarget output;  // a file name holding {face} stands for six face files
    std::optional<CubeLayout> layout = CubeLayout::kHcross;  // of a cube-map input; none: auto
    std::optional<CubeLayout> to_layout;  // set: a panorama input into a cube map in this layout
    // Set: the result is a view in this projection, height x width, from a
    // panorama (from_panorama) or a cube map in layout; always the general pass.
    std::optional<ViewProjection> to_view;
    bool from_panorama = false;
    int height = 0;  // of the view made; 0: width
    FieldOfViewRequest fov;
    PanoramaGeometry geometry = PanoramaGeometry::kExact;  // centred whenever sampling is not plain
    SamplingOptions sampling;
    int width = 2048;   // of the panorama made; the height is width / 2
    int face_size = 0;  // of the cube map made; 0: the panorama's width / 4
    int jobs = 1;       // threads for the pass, at least 1
    OutputFormat format;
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
};

// Carries out job. pass_milliseconds gets the pass's time: from its start to
// its last row (where the save runs beside the pass, that is the time until the
// last row was made, the save's tail not included).
Status RunConversionJob(const ConversionJob& job, const JobEvents& events,
                        int32_t& pass_milliseconds);
