// The deep conversion, step by step, in the words of the ordinary one.
#include "app/deep_conversion.h"

#include <cstdint>
#include <cstdio>

#include "app/deep_output.h"
#include "app/deep_pass.h"
#include "app/parallel_pass.h"
#include "app/pixel_pass.h"
#include "app/run_messages.h"
#include "base/clock.h"
#include "base/exit_status.h"
#include "image/deep_loader.h"

namespace {

void SayError(const std::string& line) {
    std::fprintf(stderr, "cube2latlon-convert: %s\n", line.c_str());
}

}  // namespace

int ConvertDeep(const ConvertOptions& options, std::string* input_bytes) {
    TDeepImage source;
    LoadFailure failure;
    // With standard input already read into memory the loader works on those bytes; otherwise it
    // opens INPUT by its name.
    const bool loaded = input_bytes != nullptr
                            ? LoadDeepImage(*input_bytes, source, failure)
                            : LoadDeepImageFromUrl(options.input, source, failure);
    if (input_bytes != nullptr) {
        // Swapping with an empty string frees the buffer now rather than when the caller returns,
        // so the file's bytes are not held alongside the decoded source and the panorama.
        std::string().swap(*input_bytes);  // the file's bytes are done with
    }
    const std::string name = input_bytes != nullptr ? "standard input" : options.input;
    // A failed load passes null, so SourceRefusal reports the failure recorded in failure.
    const std::string refusal =
        SourceRefusal(name, loaded ? source.pixels.get() : nullptr, failure);
    if (!refusal.empty()) {
        SayError(refusal);
        return kStatusBadInput;
    }
    for (const std::string& warning : SourceWarnings(name, *source.pixels, failure)) {
        SayError(warning);
    }
    const int face_size = FaceSizeOf(*source.pixels);
    PixmapRef panorama =
        TPixmap::Create(options.width, options.width / 2, PIXEL_RGBA_FLOAT, kRowAlignment);

    const int32_t start = MillisecondClock();
    RunDeepPixelPass(*source.pixels, face_size, *panorama,
                     options.jobs > 0 ? options.jobs : UsableCores());
    const int32_t conversion_time = WrappingDifference(MillisecondClock(), start);
    // The source is released before the change of encoding and the save, which lowers peak memory.
    source.pixels.reset();
    // Whether the source is linear and whether the output is a float format (anything but PNG)
    // decide the direction of the change between sRGB and linear light.
    ConvertPanoramaEncoding(*panorama, source.linear, options.format != ConvertOptions::kPng);

    SaveFailure save_failure;
    if (!SaveDeepPanorama(*panorama, options, options.output, save_failure)) {
        SayError(DescribeSaveFailure(
            options.output == kStandardStreamName ? "standard output" : options.output,
            save_failure));
        return kStatusCannotWrite;
    }
    if (options.print_time) {
        // The time goes to standard error, which keeps standard output free for a panorama written
        // to "-".
        std::fprintf(stderr, "conversion time: %d ms\n", conversion_time);
    }
    return kStatusConverted;
}
