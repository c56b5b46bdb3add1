// The deep way back, in the step order of the 8-bit one: the same face size
// and refusals, the nearest pass choosing the pixels the 8-bit pass chooses,
// the filters on floats, and the deep writers' rules for the change of kind.
#include "convert/deep_cube_conversion.h"

#include <cstdint>

#include "engine/cube_faces.h"
#include "convert/deep_output.h"
#include "engine/deep_pass.h"
#include "engine/face_pass.h"
#include "engine/filtered_pass.h"
#include "engine/layout_source.h"
#include "engine/parallel_pass.h"
#include "base/clock.h"
#include "base/exit_status.h"
#include "image/deep_loader.h"

namespace {

void SayError(DeepSay say, const std::string& line) { say("cube2latlon-convert: " + line); }

bool LoadPanorama(const ConvertOptions& options, std::string* input_bytes, TDeepImage& image,
                  LoadFailure& failure) {
    if (input_bytes == nullptr) {
        return LoadDeepImageFromUrl(options.input, image, failure);
    }
    const bool loaded = LoadDeepImage(*input_bytes, image, failure);
    std::string().swap(*input_bytes);  // the file's bytes are done with
    return loaded;
}

bool SaveImage(const TPixmap& image, const ConvertOptions& options, const std::string& target,
               DeepSay say) {
    SaveFailure failure;
    if (SaveDeepPanorama(image, options, target, failure)) {
        return true;
    }
    SayError(say, DescribeSaveFailure(target == kStandardStreamName ? "standard output" : target,
                                      failure));
    return false;
}

}  // namespace

int ConvertDeepToCube(const ConvertOptions& options, std::string* input_bytes, DeepSay say) {
    const std::string name = input_bytes != nullptr ? "standard input" : options.input;
    TDeepImage panorama;
    LoadFailure failure;
    if (!LoadPanorama(options, input_bytes, panorama, failure)) {
        SayError(say, DescribeLoadFailure(name, failure));
        return kStatusBadInput;
    }
    int face_size = 0;
    const std::string refusal =
        PanoramaRefusal(*panorama.pixels, options.face_size, name, face_size);
    if (!refusal.empty()) {
        SayError(say, refusal);
        return kStatusBadInput;
    }
    // The blocks of a cross that hold no face stay 0: black, and transparent
    // when alpha is kept.
    CubeFaces cube = CreateCubeFaces(*options.to_layout, face_size, PIXEL_RGBA_FLOAT);

    const int32_t start = MillisecondClock();
    const int jobs = options.jobs > 0 ? options.jobs : UsableCores();
    if (IsPlainSampling(options.sampling)) {
        RunDeepCubePass(*panorama.pixels, cube, jobs);
    } else {
        RunFilteredDeepCubePass(*panorama.pixels, options.sampling, panorama.linear,
                                options.keep_alpha, cube, jobs);
    }
    const int32_t conversion_time = WrappingDifference(MillisecondClock(), start);
    panorama.pixels.reset();
    for (const PixmapRef& image : cube.images) {
        ConvertPanoramaEncoding(*image, panorama.linear, options.format != ConvertOptions::kPng);
    }

    if (cube.layout == CubeLayout::kFaces) {
        for (const CubeFace face : kCubeFaces) {
            if (!SaveImage(ImageOf(cube, face), options, FaceFileName(options.output, face), say)) {
                return kStatusCannotWrite;
            }
        }
    } else if (!SaveImage(*cube.images.front(), options, options.output, say)) {
        return kStatusCannotWrite;
    }
    if (options.print_time) {
        const std::string in_batch = options.inputs.empty() ? "" : name + ": ";
        say(in_batch + "conversion time: " + std::to_string(conversion_time) + " ms");
    }
    return kStatusConverted;
}
