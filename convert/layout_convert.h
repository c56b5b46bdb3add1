// The converter's runs through the face model: a cube map in any layout (or with
// the centred geometry, filtered, supersampled or turned) into a panorama, and
// with --to a panorama into a cube map.
// The default run, an hcross with the exact geometry, stays with the cross pass.
#pragma once

#include <functional>
#include <string>

#include "convert/convert_options.h"
#include "engine/layout_source.h"

// What the runs need from the program: loading INPUT, saving one image (saying
// why on failure) and saying a refusal.
struct ConvertIo {
    ImageLoader load;
    std::string input_name;  // what refusals call a single INPUT
    std::function<bool(const TPixmap& image, const std::string& output)> save;
    void (*say_error)(const std::string& line);
};

// Whether options ask for anything but the cross pass: another layout, auto,
// the centred geometry or --to.
bool UsesFaceModel(const ConvertOptions& options);

// Loads, checks, converts (timed), saves; returns the exit status.
int ConvertThroughFaceModel(const ConvertOptions& options, const ConvertIo& io);
