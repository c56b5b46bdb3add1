// The command line of cube2latlon-convert: what it asks for, read from argv
// (the usage and help texts are convert_help.h). Plain code, so it is checked
// without a process.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/exit_status.h"  // the statuses --help states
#include "cube2latlon/image_io.h"
#include "engine/conversion_limits.h"
#include "engine/output_target.h"
#include "projection/centred_geometry.h"
#include "projection/cube_layouts.h"
#include "projection/view_projections.h"
#include "sampling/sampling_options.h"

// The most threads --jobs asks for.
constexpr int kMaxConvertJobs = 1024;

// The PNG deflate level written unless --compression or --exact says otherwise,
// every front end's (the library's WriteOptions state it): on a photograph
// level 1 writes well under half the stored file's bytes for a small part of
// the job's time (docs/converter.md gives the measurement).
constexpr int kDefaultCompression = cube2latlon::WriteOptions{}.compression;

// The name that stands for standard input (as INPUT) or standard output (as OUTPUT).
constexpr const char* kStandardStreamName = "-";

struct ConvertOptions {
    enum Action { kConvert, kHelp, kVersion, kUsageError };
    Action action = kConvert;
    std::string input;
    std::string output;
    int width = 2048;                       // height is width / 2
    int compression = kDefaultCompression;  // deflate level 0..9
    bool print_time = false;
    // --exact: the window program's file (hcross, exact geometry, nearest,
    // stored deflate), at --width and with --jobs.
    bool exact = false;
    std::optional<CubeLayout> layout;  // of INPUT; none: auto, by its name or shape
    // Centred unless --geometry exact or --exact; then the filter is nearest.
    PanoramaGeometry geometry = PanoramaGeometry::kCentred;
    SamplingOptions sampling;  // --filter (default bicubic), --supersample, --yaw, --pitch, --roll
    std::optional<CubeLayout> to_layout;  // --to: INPUT is a panorama, OUTPUT this layout
    int face_size = 0;                    // of --to; 0: the panorama's width / 4
    // --face-names: how six face files are named; none: found from the files
    // INPUT names (ours first), ours for an OUTPUT.
    std::optional<FaceNaming> face_naming;
    std::optional<ViewProjection> to_view;    // --to flat and the like: OUTPUT is a view
    bool from_panorama = false;               // --from equirect: INPUT is a panorama
    int height = 0;                           // of a view; 0: its width (a panorama's W / 2)
    FieldOfViewRequest fov;                   // --h-fov, --v-fov, --d-fov of a view
    std::optional<ViewProjection> from_view;  // --from flat and the like: INPUT is a view
    FieldOfViewRequest in_fov;                // --in-h-fov, --in-v-fov, --in-d-fov of it
    int jobs = 0;                     // threads for the work; 0: every core the process may use
    std::string out_dir;              // a batch: every name is an INPUT, written into out_dir
    std::vector<std::string> inputs;  // the INPUTs of a batch
    int depth = 8;                    // bits per channel: 8, or 16 where the format holds them
    bool keep_alpha = false;          // --alpha keep: RGBA out, where the format holds alpha
    // The kind of file written, a row of the codec table: --format, else
    // OUTPUT's extension, else PNG.
    const TImageCodec* format = &kPngCodec;
    // The file formats: OUTPUT's extension when no writer claims it ("txt"),
    // refused before INPUT is opened; --quality of JPEG and WebP; --metadata.
    std::string unknown_extension;
    int quality = 90;
    PanoramaMetadata metadata = PanoramaMetadata::kAuto;
    std::string error;  // for kUsageError: what was wrong, one line without the program name
};

// Reads the arguments after the program name. Options may come before, between
// or after INPUT and OUTPUT; "--width=W" equals "--width W"; "--" ends the
// options; "-" alone is a file name. --help and --version act where they are met,
// so an error before them is still reported. An option given twice with two
// values is refused.
ConvertOptions ParseConvertOptions(int argc, const char* const* argv);

// Whether the options ask for more than the 8-bit RGB PNG of the window
// program: another depth, alpha, or another kind of file.
inline bool NeedsDeepPass(const ConvertOptions& options) {
    return options.depth != 8 || options.keep_alpha || !options.format->holds_eight_bits;
}
