// The command line of cube2latlon-convert: what it asks for, read from argv
// (the usage and help texts are convert_help.h). Plain code, so it is checked
// without a process.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/exit_status.h"  // the statuses --help states
#include "convert/lighting_options.h"
#include "convert/tile_options.h"
#include "cube2latlon/image_io.h"
#include "engine/conversion_job.h"
#include "engine/conversion_limits.h"
#include "engine/job_projection.h"
#include "engine/output_target.h"
#include "engine/tile_set_job.h"
#include "image/frame_format.h"
#include "projection/centred_geometry.h"
#include "projection/cube_layouts.h"
#include "projection/view_projections.h"
#include "sampling/sampling_options.h"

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
    // --width of a panorama (its height width / 2) or a view; 0: 2048, or a
    // panorama INPUT's own width for a panorama
    int width = 0;
    int compression = kDefaultCompression;  // deflate level 0..9
    bool print_time = false;
    // --exact: the window program's file (hcross, exact geometry, nearest,
    // stored deflate), at --width and with --jobs.
    bool exact = false;
    // Centred unless --geometry exact or --exact; then the filter is nearest.
    PanoramaGeometry geometry = PanoramaGeometry::kCentred;
    SamplingOptions sampling;  // --filter (default bicubic), --supersample, --yaw, --pitch, --roll
    // How INPUT's and OUTPUT's files pack their frames: --ih-flip, --iv-flip,
    // --in-trans, --in-forder, --in-frot; --out-trans, --out-forder, --out-frot.
    FramePacking input_frame;
    FramePacking output_frame;
    // What INPUT is (--from, --layout, --in-h-fov and the like; auto unless
    // named: by its metadata, name or shape) and what OUTPUT is (--to,
    // --height, --h-fov and the like; the panorama unless named).
    JobProjection from = JobProjection::Auto();
    JobProjection to = JobProjection::Panorama();
    int face_size = 0;  // of a cube-map OUTPUT; 0: from INPUT
    // --face-names: how six face files are named; none: found from the files
    // INPUT names (ours first), ours for an OUTPUT.
    std::optional<FaceNaming> face_naming;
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
    // A stream of video frames: --format y4m (or INPUT or OUTPUT named .y4m),
    // or raw frames (--format rgb24 or gbrp) of --frame-size WxH; OUTPUT's
    // frames are in INPUT's format.
    ConversionJob::Frames frames;
    FrameColour raw_colour = FrameColour::kRgb24;
    // --to ibl, irradiance or sh: a lighting environment, and its own options.
    LightingOptions lighting;
    // --to tiles: a web viewer's tile set in the folder OUTPUT, its sizes,
    // --format and --quality (defaults jpeg and 75) and its own options.
    TileOptions tiles;
    std::string error;  // for kUsageError: what was wrong, one line without the program name
};

// Reads the arguments after the program name. Options may come before, between
// or after INPUT and OUTPUT; "--width=W" equals "--width W"; "--" ends the
// options; "-" alone is a file name. --help and --version act where they are met,
// so an error before them is still reported. An option given twice with two
// values is refused.
ConvertOptions ParseConvertOptions(int argc, const char* const* argv);

// The job options asks for, as the rule book checks it and the run carries it
// out: its two sides, sampling, sizes and format, INPUT and OUTPUT as named
// (the run adds how it reads and writes them); jobs 0 for every core.
ConversionJob JobSettingsOf(const ConvertOptions& options);
// For --to tiles: what the options ask of the set, as the rule book checks it,
// and the engine's job (jobs 0 for every core).
TileRequest TileRequestOf(const ConvertOptions& options);
TileSetJob TileSetJobOf(const ConvertOptions& options);
