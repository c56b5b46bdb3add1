// cube2latlon-convert: converts one cube cross into a panorama of any even
// width from the command line, with the same loader, pixel pass and writer as
// cube2latlon, and no window; other cube-map layouts and the way back from a
// panorama go through the face model. Standard input and output stand in for "-".
// The cross pass runs on --jobs threads beside the decoding and the encoding;
// --out-dir makes a batch of single runs.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "convert/batch_run.h"
#include "convert/convert_checks.h"
#include "convert/convert_options.h"
#include "convert/deep_conversion.h"
#include "convert/deep_cube_conversion.h"
#include "engine/early_pass.h"
#include "convert/layout_convert.h"
#include "engine/parallel_pass.h"
#include "engine/pixel_pass.h"
#include "convert/progress_line.h"
#include "engine/run_messages.h"
#include "convert/standard_streams.h"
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

// Writes the panorama; on failure says why and returns false. A file is
// replaced only by a complete new one, so a failure leaves it as it was. With
// a feed the rows are written as the pass makes them.
bool SavePanorama(const TPixmap& panorama, const ConvertOptions& options,
                  PngRowFeed* feed = nullptr) {
    // One save at a time (the output file sees to it); in a batch the loads and
    // passes of other files go on meanwhile.
    SaveFailure failure;
    const bool saved =
        IsStandardStream(options.output)
            ? SavePixmapAsPngToStandardOutput(panorama, options.compression, failure, feed)
            : SavePixmapAsPng(panorama, options.output, options.compression, &failure, feed) != 0;
    if (!saved) {
        SayError(DescribeSaveFailure(DisplayName(options.output, "standard output"), failure));
    }
    return saved;
}

// The timed pixel pass and the save. With more than one job the save runs
// beside the pass, each row encoded once it is made; the time is then from the
// pass's start to its last row. False when the save failed (and said why).
bool PassAndSave(const TPixmap& source, TPixmap& panorama, const ConvertOptions& options,
                 std::atomic<int>& rows_done, int32_t& conversion_time) {
    const int face_size = FaceSizeOf(source);
    const int jobs = options.jobs > 0 ? options.jobs : UsableCores();
    const int32_t start = MillisecondClock();
    if (jobs == 1) {
        RunParallelPixelPass(source, face_size, panorama, 1, &rows_done);
        conversion_time = WrappingDifference(MillisecondClock(), start);
        ProgressPassEnded();
        return SavePanorama(panorama, options);
    }
    int32_t end = start;
    const bool saved = RunParallelPixelPassWithSave(
        source, face_size, panorama, jobs, &rows_done,
        [&](PngRowFeed& feed) { return SavePanorama(panorama, options, &feed); }, end);
    conversion_time = WrappingDifference(end, start);
    ProgressPassEnded();
    return saved;
}

// faulting: kFaultOnUse when helpers fault it in beside the load.
PixmapRef NewPanorama(const ConvertOptions& options,
                      TPixmap::PageFaulting faulting = TPixmap::kFaultNow) {
    return TPixmap::Create(options.width, options.width / 2, PIXEL_RGB888, kRowAlignment, faulting);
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

// Load, check, create the panorama, the timed pixel pass and the save. A source
// or options beyond 8-bit RGB take the deep conversion instead. With more than
// one job the pass begins on a file's upper rows while it is still decoding.
int Convert(const ConvertOptions& options) {
    const int jobs = options.jobs > 0 ? options.jobs : UsableCores();
    LoadFailure failure;
    PixmapRef source;
    PixmapRef panorama;
    std::atomic<int> rows_done{0};
    std::unique_ptr<EarlyPass> early;
    if (IsStandardStream(options.input)) {
        std::string bytes;
        if (ReadStandardInput(bytes, failure)) {
            const auto* head = reinterpret_cast<const uint8_t*>(bytes.data());
            if (NeedsDeepPass(options) || IsDeepOnlyData(head, bytes.size())) {
                return ConvertDeep(options, &bytes, SayProgressAwareLine);
            }
            TMemoryStream stream(std::move(bytes));
            source = LoadPixmapFromStream(stream, &failure);
        }
    } else if (TakesDeepConversion(options)) {
        return ConvertDeep(options, nullptr, SayProgressAwareLine);
    } else {
        if (jobs > 1) {
            panorama = NewPanorama(options, TPixmap::kFaultOnUse);
            early = std::make_unique<EarlyPass>(*panorama, jobs, &rows_done);
        }
        source = LoadPixmapFromUrl(options.input, &failure, early.get());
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
    if (panorama == nullptr) {
        panorama = NewPanorama(options);
    }

    int32_t conversion_time = 0;
    bool saved = false;
    if (early != nullptr && early->Adopt(source)) {
        ProgressPassStarted(name, panorama->height, &rows_done);
        saved = early->FinishWithSave(
            [&](PngRowFeed& feed) { return SavePanorama(*panorama, options, &feed); },
            conversion_time);
        ProgressPassEnded();
    } else {
        early.reset();
        rows_done = 0;
        ProgressPassStarted(name, panorama->height, &rows_done);
        saved = PassAndSave(*source, *panorama, options, rows_done, conversion_time);
    }
    if (!saved) {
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
// program's loading, saving and messages. input_bytes, when given, holds
// standard input already read.
int ConvertWithFaceModel(const ConvertOptions& options, std::string* input_bytes = nullptr) {
    ConvertIo io;
    io.load = LoadSource;
    if (input_bytes != nullptr) {
        io.load = [input_bytes](const std::string&, LoadFailure& failure) {
            TMemoryStream stream(std::move(*input_bytes));
            return LoadPixmapFromStream(stream, &failure);
        };
    }
    io.input_name = DisplayName(options.input, "standard input");
    io.save = [&options](const TPixmap& image, const std::string& output) {
        ConvertOptions one_output = options;
        one_output.output = output;
        return SavePanorama(image, one_output);
    };
    io.say_error = SayError;
    return ConvertThroughFaceModel(options, io);
}

// The way back with --to: beyond 8-bit RGB (by the options or by PANORAMA's
// content) through the deep conversion, else through the face model.
int ConvertToCubeMap(const ConvertOptions& options) {
    if (!IsStandardStream(options.input)) {
        return TakesDeepConversion(options)
                   ? ConvertDeepToCube(options, nullptr, SayProgressAwareLine)
                   : ConvertWithFaceModel(options);
    }
    std::string bytes;
    LoadFailure failure;
    if (!ReadStandardInput(bytes, failure)) {
        SayError(DescribeLoadFailure("standard input", failure));
        return kStatusBadInput;
    }
    const auto* head = reinterpret_cast<const uint8_t*>(bytes.data());
    if (NeedsDeepPass(options) || IsDeepOnlyData(head, bytes.size())) {
        return ConvertDeepToCube(options, &bytes, SayProgressAwareLine);
    }
    return ConvertWithFaceModel(options, &bytes);
}

// One conversion, by the cross pass or through the face model. A cube map into a
// panorama beyond 8-bit RGB (by the options or by INPUT's content) takes the deep
// conversion, which reads every layout, filtered or not; a cross goes there
// through the cross pass's own reading of INPUT. The way back has its own.
int ConvertOne(const ConvertOptions& options) {
    if (options.to_layout) {
        return ConvertToCubeMap(options);
    }
    const bool deep = TakesDeepConversion(options);
    if (deep && options.layout != CubeLayout::kHcross) {
        if (IsStandardStream(options.input)) {
            std::string bytes;
            LoadFailure failure;
            if (!ReadStandardInput(bytes, failure)) {
                SayError(DescribeLoadFailure("standard input", failure));
                return kStatusBadInput;
            }
            return ConvertDeep(options, &bytes, SayProgressAwareLine);
        }
        return ConvertDeep(options, nullptr, SayProgressAwareLine);
    }
    return UsesFaceModel(options) && !deep ? ConvertWithFaceModel(options) : Convert(options);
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
        batch ? BatchRefusal(options.inputs, options.out_dir, BatchExtension(options.format))
              : NameRefusal(options);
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
