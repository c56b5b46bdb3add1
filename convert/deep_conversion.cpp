// The deep conversion, step by step, in the words of the ordinary one.
#include "convert/deep_conversion.h"

#include <cstdint>
#include <cstdio>

#include "engine/cube_faces.h"
#include "convert/deep_output.h"
#include "engine/deep_pass.h"
#include "engine/filtered_pass.h"
#include "engine/layout_source.h"
#include "engine/parallel_pass.h"
#include "engine/pixel_pass.h"
#include "engine/run_messages.h"
#include "base/clock.h"
#include "base/exit_status.h"
#include "image/deep_loader.h"
#include "projection/face_model.h"

namespace {

// Every message goes out with the program's name in front, so callers pass only the message
// itself.
void SayError(DeepSay say, const std::string& line) { say("cube2latlon-convert: " + line); }

// The source as a horizontal cross in source.pixels, or a refusal. An hcross
// INPUT is loaded as it is, with the cross pass's warnings; any other layout
// (or auto) through the face model, its faces then copied into a cross. All
// six files of a faces INPUT must agree on linear light or not.
std::string LoadDeepCross(const ConvertOptions& options, std::string* input_bytes,
                          const std::string& name, TDeepImage& source, DeepSay say) {
    // Reads from input_bytes only when the file is the standard stream name and bytes were given;
    // any other name, or a null input_bytes, goes through LoadDeepImageFromUrl.
    auto load = [&](const std::string& file, TDeepImage& image, LoadFailure& failure) {
        const bool loaded = file == kStandardStreamName && input_bytes != nullptr
                                ? LoadDeepImage(*input_bytes, image, failure)
                                : LoadDeepImageFromUrl(file, image, failure);
        // Releases the bytes after every attempt, loaded or not. Swapping with an empty string
        // gives the storage back, which clear() need not do.
        if (input_bytes != nullptr) {
            std::string().swap(*input_bytes);  // the file's bytes are done with
        }
        return loaded;
    };
    // An hcross INPUT is loaded straight into source, so the face model and the faces' linear
    // check below are skipped.
    if (options.layout == CubeLayout::kHcross) {
        LoadFailure failure;
        const bool loaded = load(options.input, source, failure);
        const std::string refusal =
            SourceRefusal(name, loaded ? source.pixels.get() : nullptr, failure);
        // Warnings are asked for only without a refusal, because SourceWarnings dereferences
        // source.pixels.
        if (refusal.empty()) {
            for (const std::string& warning : SourceWarnings(name, *source.pixels, failure)) {
                SayError(say, warning);
            }
        }
        return refusal;
    }
    // Both counters are captured by reference and updated by load_face each time LoadCubeSource
    // loads a file.
    int files = 0;
    bool mixed = false;
    const ImageLoader load_face = [&](const std::string& file, LoadFailure& failure) {
        TDeepImage image;
        if (!load(file, image, failure)) {
            return PixmapRef();
        }
        // Each face after the first is compared with the face loaded just before it, through
        // source.linear set on the next line. Once mixed is true it stays true. Example: linear,
        // linear, then a PNG gives false on the third compare against true, so mixed.
        mixed = mixed || (files > 0 && image.linear != source.linear);
        source.linear = image.linear;
        ++files;
        return image.pixels;
    };
    const CubeSource cube = LoadCubeSource(options.input, name, options.layout, load_face);
    if (!cube.refusal.empty()) {
        return cube.refusal;
    }
    // Checked only after LoadCubeSource had no refusal, so a load refusal is reported in its
    // place.
    if (mixed) {
        return name +
               ": the six faces must be all linear light (Radiance HDR, OpenEXR) or all "
               "not (PNG, JPEG)";
    }
    // A cube already in hcross layout gives its one image as it is. Any other layout is rearranged
    // into a cross first, and that cross is its first image.
    source.pixels = cube.faces.layout == CubeLayout::kHcross
                        ? cube.faces.images.front()
                        : ArrangeFaces(cube.faces, CubeLayout::kHcross).images.front();
    return "";
}

}  // namespace

bool TakesDeepConversion(const ConvertOptions& options) {
    // Options that need the deep pass decide at once, even for standard input; only then does the
    // input file get looked at.
    if (NeedsDeepPass(options)) {
        return true;
    }
    if (options.input == kStandardStreamName) {
        return false;  // standard input is looked at once read
    }
    // With --to, INPUT is the panorama itself, so that file is the one checked.
    if (options.to_layout) {
        return FileIsDeepOnly(options.input);
    }
    // A faces INPUT, named as such or left to auto with the placeholder in its name, is judged by
    // its first face file alone.
    const bool faces =
        options.layout == CubeLayout::kFaces ||
        (!options.layout && options.input.find(kFacePlaceholder) != std::string::npos);
    return FileIsDeepOnly(faces ? FaceFileName(options.input, kCubeFaces[0]) : options.input);
}

int ConvertDeep(const ConvertOptions& options, std::string* input_bytes, DeepSay say) {
    const std::string name = input_bytes != nullptr ? "standard input" : options.input;
    TDeepImage source;
    const std::string refusal = LoadDeepCross(options, input_bytes, name, source, say);
    if (!refusal.empty()) {
        SayError(say, refusal);
        return kStatusBadInput;
    }
    const int face_size = FaceSizeOf(*source.pixels);
    // A face size of 0 is refused only for the centred geometry; any other geometry goes on to the
    // pixel pass.
    if (face_size < 1 && options.geometry == PanoramaGeometry::kCentred) {
        SayError(say, name + ": face size 0 has no texel centres for --geometry centred");
        return kStatusBadInput;
    }
    // The height is half the width by integer division: a width of 4096 gives 2048, and 4097 also
    // gives 2048.
    PixmapRef panorama =
        TPixmap::Create(options.width, options.width / 2, PIXEL_RGBA_FLOAT, kRowAlignment);

    // The clock spans only the pass, not the loading, the change of encoding or the save.
    const int32_t start = MillisecondClock();
    const int jobs = options.jobs > 0 ? options.jobs : UsableCores();
    if (options.geometry == PanoramaGeometry::kCentred) {
        RunFilteredDeepPass(*source.pixels, face_size, options.sampling, source.linear,
                            options.keep_alpha, *panorama, jobs);
    } else {
        RunDeepPixelPass(*source.pixels, face_size, *panorama, jobs);
    }
    // WrappingDifference keeps the result right across a wrap of the 32-bit millisecond clock.
    const int32_t conversion_time = WrappingDifference(MillisecondClock(), start);
    // The source is released before encoding and saving, so it and the encoded output are not held
    // together.
    source.pixels.reset();
    // The last argument is true for any format but PNG.
    ConvertPanoramaEncoding(*panorama, source.linear, options.format != ConvertOptions::kPng);

    SaveFailure save_failure;
    if (!SaveDeepPanorama(*panorama, options, options.output, save_failure)) {
        SayError(say, DescribeSaveFailure(options.output == kStandardStreamName ? "standard output"
                                                                                : options.output,
                                          save_failure));
        return kStatusCannotWrite;
    }
    if (options.print_time) {
        // The file name goes in front only in a batch, where inputs is not empty.
        const std::string in_batch = options.inputs.empty() ? "" : name + ": ";
        say(in_batch + "conversion time: " + std::to_string(conversion_time) + " ms");
    }
    return kStatusConverted;
}
