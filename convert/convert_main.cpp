// cube2latlon-convert: the engine's conversion from the command line, with no
// window: parse, refuse names that would lose a file, hand the engine its job,
// say what went wrong or how long it took, exit. Standard input and output
// stand in for "-"; --out-dir makes a batch of single runs.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/clock.h"
#include "base/cpu_path.h"
#include "base/exit_status.h"
#include "base/process.h"
#include "convert/batch_run.h"
#include "convert/convert_checks.h"
#include "convert/convert_help.h"
#include "convert/convert_options.h"
#include "convert/exit_status_of.h"
#include "convert/progress_line.h"
#include "convert/standard_output_copy.h"
#include "convert/standard_streams.h"
#include "convert/stream_command.h"
#include "convert/tile_command.h"
#include "engine/conversion_job.h"
#include "engine/layout_source.h"
#include "engine/lighting_job.h"
#include "engine/parallel_pass.h"
#include "image/codec_registry.h"
#include "image/loader.h"
#include "image/output_file.h"
#include "image/png_filter_choice.h"
#include "image/stream.h"
#include "projection/cross_sampler_rows.h"

namespace {

void SayError(const std::string& line) { SayProgressAwareLine("cube2latlon-convert: " + line); }

// The line --version adds: the path the cap allows and what each part that
// picks code by instruction set takes within it.
std::string CpuPathLine() {
    return std::string("cpu path: ") + CpuPathName(CpuPathCap()) + " (row sampler " +
           SamplerPathName(FastestSamplerPath()) + ", PNG filter choice " +
           (PngFilterAvx2Runs() ? "avx2" : "scalar") + ")\n";
}

bool IsStandardStream(const std::string& name) { return name == kStandardStreamName; }

// The name a message uses for INPUT or OUTPUT.
std::string DisplayName(const std::string& name, const char* stream_name) {
    return IsStandardStream(name) ? stream_name : name;
}

// The file names a faces INPUT or OUTPUT stands for, or the name itself.
std::vector<std::string> FileNames(const std::string& name, bool six_faces, FaceNaming naming) {
    if (!six_faces) {
        return {name};
    }
    std::vector<std::string> names;
    for (const CubeFace face : kCubeFaces) {
        names.push_back(FaceFileName(name, face, naming));
    }
    return names;
}

// Whether INPUT names six face files.
bool ReadsSixFaces(const ConvertOptions& options) {
    const bool holds_placeholder = options.input.find(kFacePlaceholder) != std::string::npos;
    const JobProjection& from = options.from;
    return (from.IsCubeMap() || from.kind == JobProjection::kAuto) &&
           (from.layout == CubeLayout::kFaces || (!from.layout && holds_placeholder));
}

// The naming of six face files: --face-names, else for INPUT the first
// naming (ours, gl, posx) whose first face file is there, else ours.
FaceNaming FaceNamingOf(const ConvertOptions& options) {
    if (options.face_naming) {
        return *options.face_naming;
    }
    if (ReadsSixFaces(options)) {
        for (const FaceNaming naming : kFaceNamings) {
            std::error_code error;
            if (std::filesystem::exists(FaceFileName(options.input, kCubeFaces[0], naming),
                                        error)) {
                return naming;
            }
        }
    }
    return FaceNaming::kWords;
}

// How a refusal names one file of six: "sky-{face}.png (its front face,
// sky-front.png)".
std::string FaceFileSaid(const std::string& pattern, const std::string& file) {
    for (const FaceNaming naming : kFaceNamings) {
        for (const CubeFace face : kCubeFaces) {
            if (FaceFileName(pattern, face, naming) == file) {
                return pattern + " (its " + CubeFaceName(face) + " face, " + file + ")";
            }
        }
    }
    return file;
}

// The names are wrong in a way no usage line helps with: OUTPUT is INPUT
// itself (any of six faces on either side), or PNG bytes would go to a
// terminal. One line, or "" to go on.
std::string NameRefusal(const ConvertOptions& options) {
    const bool faces_in = ReadsSixFaces(options);
    const bool faces_out = options.to.IsCubeMap() && options.to.layout == CubeLayout::kFaces;
    const FaceNaming naming = FaceNamingOf(options);
    for (const std::string& input : FileNames(options.input, faces_in, naming)) {
        for (const std::string& output : FileNames(options.output, faces_out, naming)) {
            const std::string same_file =
                SameFileRefusal(input, output, faces_in ? FaceFileSaid(options.input, input) : "",
                                faces_out ? FaceFileSaid(options.output, output) : "");
            if (!same_file.empty()) {
                return same_file;
            }
        }
    }
    return TerminalOutputRefusal(options.output);
}

// A batch's folder, or OUTPUT's, that cannot take what is written; "" when it
// can. A batch's folder that is not there yet is made, one level deep (its
// parent must be there), as the batch's outputs are what it is for.
std::string OutputFolderRefusal(const ConvertOptions& options) {
    if (!options.out_dir.empty()) {
        std::error_code error;
        const std::filesystem::path folder(FileNameFromUrl(options.out_dir));
        if (!std::filesystem::exists(folder, error) && !error) {
            std::filesystem::create_directory(folder, error);
        }
        return FolderRefusal(options.out_dir);
    }
    if (IsStandardStream(options.output)) {
        return "";
    }
    const std::string refusal = FolderRefusal(FolderOf(options.output));
    return refusal.empty() ? "" : options.output + ": " + refusal;
}

// The file format: OUTPUT's extension that no writer knows; "" when it can be
// written. Said before INPUT is opened.
std::string FormatRefusal(const ConvertOptions& options) {
    if (!options.unknown_extension.empty()) {
        return options.output + ": no writer knows the extension ." + options.unknown_extension +
               " (formats: " + ListCodecNames(CodecUse::kWritten) + "; or name one with --format)";
    }
    return "";
}

// The engine's job for what the command line asks; input_bytes holds standard
// input when INPUT is "-".
ConversionJob JobOf(const ConvertOptions& options, std::string* input_bytes) {
    ConversionJob job = JobSettingsOf(options);
    job.input_name = DisplayName(options.input, "standard input");
    job.input_bytes = input_bytes;
    job.output.name = DisplayName(options.output, "standard output");
    if (IsStandardStream(options.output)) {
        job.output.open_stream = OpenStandardOutputCopy;
    }
    job.face_naming = FaceNamingOf(options);
    job.jobs = options.jobs > 0 ? options.jobs : UsableCores();
    return job;
}

// The engine's lighting job for --to ibl, irradiance, sh or dfg.
LightingJob LightingJobOf(const ConvertOptions& options, std::string* input_bytes) {
    LightingJob job;
    job.source = JobOf(options, input_bytes);
    job.product = *options.lighting.product;
    job.output = options.output;
    job.output_name = job.source.output.name;
    if (options.face_size > 0) {
        job.specular.face_size = options.face_size;
        job.irradiance_face_size = options.face_size;
    }
    job.specular.min_size = options.lighting.min_size;
    job.specular.mapping = options.lighting.mapping;
    if (options.lighting.texel_format) {
        (job.product == LightingProduct::kDfg ? job.dfg_texel_format : job.texel_format) =
            *options.lighting.texel_format;
    }
    job.dfg_size = options.lighting.dfg_size;
    job.dfg_form = options.lighting.dfg_form;
    job.sh_bands = options.lighting.sh_bands;
    job.sh_convention = options.lighting.sh_convention;
    return job;
}

// The --time line: load, pass and save, each in milliseconds.
std::string TimesText(const JobTimes& times) {
    return "load " + std::to_string(times.load_milliseconds) + " ms, pass " +
           std::to_string(times.pass_milliseconds) + " ms, save " +
           std::to_string(times.save_milliseconds) + " ms";
}

// One conversion: standard input read whole when INPUT is "-" (counted in the
// load), the engine's job, then its failure or (with --time) its times, naming
// the file in a batch.
int ConvertOneWatched(const ConvertOptions& options, JobProgress& progress) {
    const int32_t start = MillisecondClock();
    std::string bytes;
    if (IsStandardStream(options.input)) {
        LoadFailure failure;
        if (!ReadStandardInput(bytes, failure)) {
            SayError(DescribeLoadFailure("standard input", failure));
            return kStatusBadInput;
        }
    }
    const int32_t read = WrappingDifference(MillisecondClock(), start);
    const ConversionJob job = JobOf(options, IsStandardStream(options.input) ? &bytes : nullptr);
    JobEvents events;
    events.warn = SayError;
    events.progress = &progress;
    if (options.lighting.product) {
        const Status status = RunLightingJob(
            LightingJobOf(options, IsStandardStream(options.input) ? &bytes : nullptr), events);
        if (!status.Ok()) {
            SayError(DescribeStatus(status));
            return ExitStatusOf(status);
        }
        if (options.print_time) {
            SayProgressAwareLine(std::to_string(WrappingDifference(MillisecondClock(), start)) +
                                 " ms");
        }
        return kStatusConverted;
    }
    int32_t pass_milliseconds = 0;
    JobTimes times;
    const Status status = RunConversionJob(job, events, pass_milliseconds, &times);
    if (!status.Ok()) {
        SayError(DescribeStatus(status));
        return ExitStatusOf(status);
    }
    if (options.print_time) {
        times.load_milliseconds += read;
        const std::string in_batch = options.inputs.empty() ? "" : job.input_name + ": ";
        SayProgressAwareLine(in_batch + TimesText(times));
    }
    return kStatusConverted;
}

int ConvertOne(const ConvertOptions& options) {
    JobProgress progress;
    ProgressJobStarted(DisplayName(options.input, "standard input"), &progress);
    struct Ended {
        const JobProgress* progress;
        ~Ended() { ProgressJobEnded(progress); }
    } ended{&progress};
    return ConvertOneWatched(options, progress);
}

}  // namespace

int main(int argc, char** argv) {
    // The signal handling of cube2latlon, but the directory stays: INPUT and
    // OUTPUT name files relative to where the converter was started.
    StartProgram("cube2latlon-convert");
    AddSignalCleanup(RemovePendingSaveTemporary);
    const std::string cpu_refusal = CpuPathRefusal();
    if (!cpu_refusal.empty()) {
        SayError(cpu_refusal);
        return kStatusUsage;
    }
    const ConvertOptions options = ParseConvertOptions(argc - 1, argv + 1);
    switch (options.action) {
        case ConvertOptions::kHelp:
            std::fputs(HelpText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? kStatusConverted : kStatusCannotWrite;
        case ConvertOptions::kVersion:
            std::fputs((VersionText() + CpuPathLine()).c_str(), stdout);
            return std::fflush(stdout) == 0 ? kStatusConverted : kStatusCannotWrite;
        case ConvertOptions::kUsageError:
            SayError(options.error + " (see --help)");
            return kStatusUsage;
        case ConvertOptions::kConvert:
            break;
    }
    if (options.tiles.asked) {
        return RunTileCommand(TileSetJobOf(options), options.print_time);
    }
    const bool batch = !options.out_dir.empty();
    const std::string format_refusal = FormatRefusal(options);
    if (!format_refusal.empty()) {
        SayError(format_refusal);
        return kStatusUsage;
    }
    const std::string refusal =
        batch ? BatchRefusal(options.inputs, options.out_dir, BatchExtension(*options.format))
              : NameRefusal(options);
    if (!refusal.empty()) {
        SayError(refusal);
        return kStatusUsage;
    }
    const std::string folder_refusal = OutputFolderRefusal(options);
    if (!folder_refusal.empty()) {
        SayError(folder_refusal);
        return kStatusCannotWrite;
    }
    if (options.frames.asked) {
        return RunStreamCommand(options);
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
