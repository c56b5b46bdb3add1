// The encoder the options name, onto the stream of a TOutputFile or of a
// duplicate of standard output (closing it reports the last write without
// touching descriptor 1).
#include "convert/deep_output.h"

#include <cerrno>
#include <cstdio>

#include "convert/standard_output_copy.h"
#include "image/deep_png.h"
#include "image/exr_codec.h"
#include "image/hdr_codec.h"
#include "image/output_file.h"
#include "image/stream.h"

namespace {

// The kPng case breaks out of the switch to the deep PNG encoder below. A format value outside the
// three cases also ends up there.
bool Encode(const TPixmap& pixels, const ConvertOptions& options, TStream& stream,
            SaveFailure& failure) {
    switch (options.format) {
        case ConvertOptions::kHdr:
            return EncodeHdr(pixels, stream, failure);
        case ConvertOptions::kExr:
            return EncodeExr(pixels, options.keep_alpha, stream, failure);
        case ConvertOptions::kPng:
            break;
    }
    return EncodeDeepPng(pixels, options.depth, options.keep_alpha, options.compression, stream,
                         failure);
}

bool SaveToStandardOutput(const TPixmap& pixels, const ConvertOptions& options,
                          SaveFailure& failure) {
    std::FILE* file = OpenStandardOutputCopy();
    if (file == nullptr) {
        // errno is read at once, before any other call can change it.
        failure = {SaveFailure::kCannotOpen, errno};
        return false;
    }
    TCStream stream(file);
    if (!Encode(pixels, options, stream, failure)) {
        return false;
    }
    // Close runs only after a successful Flush, because the || stops at the first failure. Either
    // failure is reported as kWriteFailed.
    if (!stream.Flush() || !stream.Close()) {
        failure = {SaveFailure::kWriteFailed, errno};
        return false;
    }
    return true;
}

}  // namespace

bool SaveDeepPanorama(const TPixmap& pixels, const ConvertOptions& options,
                      const std::string& target, SaveFailure& failure) {
    // Cleared first, so a success returns an empty failure.
    failure = {};
    if (target == kStandardStreamName) {
        return SaveToStandardOutput(pixels, options, failure);
    }
    TOutputFile output;
    // Each step runs only if the one before it succeeded: no encoding without an open file, and no
    // Commit after a failed Encode.
    return output.Open(target, failure) && Encode(pixels, options, output.Stream(), failure) &&
           output.Commit(failure);
}
