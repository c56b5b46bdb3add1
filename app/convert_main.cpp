// cube2latlon-convert: converts one cube cross into a panorama of any even
// width from the command line, with the same loader, pixel pass and writer as
// cube2latlon, and no window; other cube-map layouts and the way back from a
// panorama go through the face model. Standard input and output stand in for "-".
// The cross pass runs on --jobs threads; --out-dir makes a batch of single runs.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/batch_run.h"
#include "app/convert_checks.h"
#include "app/convert_options.h"
#include "app/deep_conversion.h"
#include "app/layout_convert.h"
#include "app/parallel_pass.h"
#include "app/pixel_pass.h"
#include "app/progress_line.h"
#include "app/run_messages.h"
#include "app/standard_streams.h"
#include "base/clock.h"
#include "base/error.h"
#include "base/exit_status.h"
#include "base/process.h"
#include "image/deep_loader.h"
#include "image/loader.h"
#include "image/output_file.h"
#include "image/png_writer.h"
#include "image/save_failure.h"
#include "image/stream.h"

namespace {

void SayError(const std::string& line) { SayProgressAwareLine("cube2latlon-convert: " + line); }

bool IsStandardStream(const std::string& name) { return name == kStandardStreamName; }

// The name a message uses for INPUT or OUTPUT.
std::string DisplayName(const std::string& name, const char* stream_name) {
    return IsStandardStream(name) ? stream_name : name;
}

PixmapRef LoadSource(const std::string& input, LoadFailure& failure) {
    return IsStandardStream(input) ? LoadPixmapFromStandardInput(failure)
                                   : LoadPixmapFromUrl(input, &failure);
}

// Writes the finished panorama; on failure says why and returns false. A file
// is replaced only by a complete new one, so a failure leaves it as it was.
bool SavePanorama(const TPixmap& panorama, const ConvertOptions& options) {
    // One save at a time (the signal cleanup knows one pending temporary); in a
    // batch the loads and passes of other files go on meanwhile.
    static std::mutex one_save;
    const std::lock_guard<std::mutex> held(one_save);
    SaveFailure failure;
    const bool saved =
        IsStandardStream(options.output)
            ? SavePixmapAsPngToStandardOutput(panorama, options.compression, failure)
            : SavePixmapAsPng(panorama, options.output, options.compression, &failure) != 0;
    if (!saved) {
        SayError(DescribeSaveFailure(DisplayName(options.output, "standard output"), failure));
    }
    return saved;
}

// The file names a faces INPUT or OUTPUT stands for, or the name itself.
std::vector<std::string> FileNames(const std::string& name, bool six_faces) {
    if (!six_faces) {
        return {name};
    }
    std::vector<std::string> names;
    for (const CubeFace face : kCubeFaces) {
        names.push_back(FaceFileName(name, face));
    }
    return names;
}

// The names are wrong in a way no usage line helps with: OUTPUT is INPUT
// itself (any of six faces on either side), or PNG bytes would go to a
// terminal. One line, or "" to go on.
std::string NameRefusal(const ConvertOptions& options) {
    const bool holds_placeholder = options.input.find(kFacePlaceholder) != std::string::npos;
    const bool faces_in = !options.to_layout && (options.layout == CubeLayout::kFaces ||
                                                 (!options.layout && holds_placeholder));
    const bool faces_out = options.to_layout == CubeLayout::kFaces;
    for (const std::string& input : FileNames(options.input, faces_in)) {
        for (const std::string& output : FileNames(options.output, faces_out)) {
            const std::string same_file = SameFileRefusal(input, output);
            if (!same_file.empty()) {
                return same_file;
            }
        }
    }
    return TerminalOutputRefusal(options.output);
}

// Load, check, create the panorama, the timed pixel pass, the save. A source
// or options beyond 8-bit RGB take the deep conversion instead.
int Convert(const ConvertOptions& options) {
    LoadFailure failure;
    PixmapRef source;
    if (IsStandardStream(options.input)) {
        std::string bytes;
        if (ReadStandardInput(bytes, failure)) {
            const auto* head = reinterpret_cast<const uint8_t*>(bytes.data());
            if (NeedsDeepPass(options) || IsDeepOnlyData(head, bytes.size())) {
                return ConvertDeep(options, &bytes);
            }
            TMemoryStream stream(std::move(bytes));
            source = LoadPixmapFromStream(stream, &failure);
        }
    } else if (NeedsDeepPass(options) || FileIsDeepOnly(options.input)) {
        return ConvertDeep(options, nullptr);
    } else {
        source = LoadPixmapFromUrl(options.input, &failure);
    }
    const std::string name = DisplayName(options.input, "standard input");
    const std::string refusal = SourceRefusal(name, source.get(), failure);
    if (!refusal.empty()) {
        SayError(refusal);
        return kStatusBadInput;
    }
    for (const std::string& warning : SourceWarnings(name, *source, failure)) {
        SayError(warning);
    }
    const int face_size = FaceSizeOf(*source);
    PixmapRef panorama =
        TPixmap::Create(options.width, options.width / 2, PIXEL_RGB888, kRowAlignment);

    std::atomic<int> rows_done{0};
    ProgressPassStarted(name, panorama->height, &rows_done);
    const int32_t start = MillisecondClock();
    RunParallelPixelPass(*source, face_size, *panorama,
                         options.jobs > 0 ? options.jobs : UsableCores(), &rows_done);
    const int32_t conversion_time = WrappingDifference(MillisecondClock(), start);
    ProgressPassEnded();

    if (!SavePanorama(*panorama, options)) {
        return kStatusCannotWrite;
    }
    if (options.print_time) {
        const std::string in_batch = options.inputs.empty() ? "" : name + ": ";
        SayProgressAwareLine(in_batch + "conversion time: " + std::to_string(conversion_time) +
                             " ms");
    }
    return kStatusConverted;
}

// Another layout, the centred geometry or --to: the face-model runs, with this
// program's loading, saving and messages.
int ConvertWithFaceModel(const ConvertOptions& options) {
    ConvertIo io;
    io.load = LoadSource;
    io.input_name = DisplayName(options.input, "standard input");
    io.save = [&options](const TPixmap& image, const std::string& output) {
        ConvertOptions one_output = options;
        one_output.output = output;
        return SavePanorama(image, one_output);
    };
    io.say_error = SayError;
    return ConvertThroughFaceModel(options, io);
}

// One conversion, by the cross pass or through the face model.
int ConvertOne(const ConvertOptions& options) {
    return UsesFaceModel(options) ? ConvertWithFaceModel(options) : Convert(options);
}

}  // namespace

int main(int argc, char** argv) {
    // The signal handling of cube2latlon, but the directory stays: INPUT and
    // OUTPUT name files relative to where the converter was started.
    StartProgram("cube2latlon-convert");
    AddSignalCleanup(RemovePendingSaveTemporary);
    const ConvertOptions options = ParseConvertOptions(argc - 1, argv + 1);
    switch (options.action) {
        case ConvertOptions::kHelp:
            std::fputs(HelpText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? kStatusConverted : kStatusCannotWrite;
        case ConvertOptions::kVersion:
            std::fputs(VersionText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? kStatusConverted : kStatusCannotWrite;
        case ConvertOptions::kUsageError:
            SayError(options.error);
            std::fprintf(stderr, "%s\n", UsageLine().c_str());
            return kStatusUsage;
        case ConvertOptions::kConvert:
            break;
    }
    const bool batch = !options.out_dir.empty();
    const std::string refusal =
        batch ? BatchRefusal(options.inputs, options.out_dir) : NameRefusal(options);
    if (!refusal.empty()) {
        SayError(refusal);
        return kStatusUsage;
    }
    InstallPixmapLoaders();
    if (batch) {
        return RunBatch(options, ConvertOne);
    }
    try {
        StartProgressLine(1);
        const int status = ConvertOne(options);
        StopProgressLine();
        return status;
    } catch (const std::exception& error) {
        // Not a bad file nor an unwritable output: memory for the panorama, say.
        SayError(error.what());
        StopProgressLine();
        return kStatusInternal;
    }
}
