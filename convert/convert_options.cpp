// Reading the converter's command line. Numbers are plain decimal digits (no
// sign, no spaces, no leading "+"); anything else is a usage error.
#include "convert/convert_options.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cube2latlon/convert.h"
#include "image/codec_registry.h"
#include "projection/cube_layouts.h"
#include "projection/projection_names.h"
#include "sampling/sampling_options.h"

namespace {

// The value of a decimal number of at most 9 digits (enough for every limit
// here), or nothing when text is not one.
std::optional<int> DecimalNumber(const std::string& text) {
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

bool ParseWidth(const std::string& text, ConvertOptions& options) {
    const std::optional<int> width = DecimalNumber(text);
    if (!width || *width < 2 || *width > kMaxConvertWidth || *width % 2 != 0) {
        options.error = "--width needs an even number from 2 to " +
                        std::to_string(kMaxConvertWidth) + ", not \"" + text + "\"";
        return false;
    }
    options.width = *width;
    return true;
}

bool ParseCompression(const std::string& text, ConvertOptions& options) {
    const std::optional<int> level = DecimalNumber(text);
    if (!level || *level > 9) {
        options.error = "--compression needs a level from 0 to 9, not \"" + text + "\"";
        return false;
    }
    options.compression = *level;
    return true;
}

bool ParseDepth(const std::string& text, ConvertOptions& options) {
    if (text != "8" && text != "16") {
        options.error = "--depth needs 8 or 16, not \"" + text + "\"";
        return false;
    }
    options.depth = text == "8" ? 8 : 16;
    return true;
}

bool ParseAlpha(const std::string& text, ConvertOptions& options) {
    if (text != "drop" && text != "keep") {
        options.error = "--alpha needs drop or keep, not \"" + text + "\"";
        return false;
    }
    options.keep_alpha = text == "keep";
    return true;
}

// The formats: a name or extension of the codec registry ("jpeg", "jpg"), and
// OUTPUT's extension.
const TImageCodec* FormatNamed(const std::string& name) {
    const TImageCodec* codec = FindCodecByName(name);
    if (codec == nullptr) {
        codec = FindCodecByExtension(name);
    }
    return codec != nullptr && codec->encode != nullptr ? codec : nullptr;
}

bool ParseFormat(const std::string& text, ConvertOptions& options) {
    const TImageCodec* format = FormatNamed(text);
    if (format == nullptr) {
        options.error =
            "--format needs " + ListCodecNames(CodecUse::kWritten) + ", not \"" + text + "\"";
        return false;
    }
    options.format = format;
    return true;
}

// The format OUTPUT's extension names, in any case; PNG for a name without
// one (a device, a FIFO). An extension no writer claims is kept in
// options.unknown_extension, for the refusal before INPUT is opened.
void TakeFormatOfName(const std::string& name, ConvertOptions& options) {
    const size_t dot = name.rfind('.');
    options.format = &kPngCodec;
    if (dot == std::string::npos || dot + 1 == name.size() ||
        name.find_first_of("/\\", dot) != std::string::npos) {
        return;
    }
    const std::string extension = name.substr(dot + 1);
    const TImageCodec* format = FormatNamed(extension);
    if (format != nullptr) {
        options.format = format;
    } else {
        options.unknown_extension = extension;
    }
}

bool ParseQuality(const std::string& text, ConvertOptions& options) {
    const std::optional<int> quality = DecimalNumber(text);
    if (!quality || *quality < 1 || *quality > 100) {
        options.error = "--quality needs a number from 1 to 100, not \"" + text + "\"";
        return false;
    }
    options.quality = *quality;
    return true;
}

bool ParseMetadata(const std::string& text, ConvertOptions& options) {
    if (text == "auto") {
        options.metadata = PanoramaMetadata::kAuto;
    } else if (text == "gpano") {
        options.metadata = PanoramaMetadata::kGPano;
    } else if (text == "none") {
        options.metadata = PanoramaMetadata::kNone;
    } else {
        options.error = "--metadata needs auto, gpano or none, not \"" + text + "\"";
        return false;
    }
    return true;
}

// --depth, --alpha or --format.
bool ParseDeepValue(const std::string& name, const std::string& value, ConvertOptions& options) {
    if (name == "--depth") {
        return ParseDepth(value, options);
    }
    if (name == "--alpha") {
        return ParseAlpha(value, options);
    }
    if (name == "--quality") {
        return ParseQuality(value, options);
    }
    if (name == "--metadata") {
        return ParseMetadata(value, options);
    }
    return ParseFormat(value, options);
}

bool ParseFaceSize(const std::string& text, ConvertOptions& options) {
    const std::optional<int> size = DecimalNumber(text);
    if (!size || *size < 1 || *size > kMaxConvertFaceSize) {
        options.error = "--face-size needs a number from 1 to " +
                        std::to_string(kMaxConvertFaceSize) + ", not \"" + text + "\"";
        return false;
    }
    options.face_size = *size;
    return true;
}

bool ParseFaceNames(const std::string& text, ConvertOptions& options) {
    for (const FaceNaming naming : kFaceNamings) {
        if (text == FaceNamingName(naming)) {
            options.face_naming = naming;
            return true;
        }
    }
    options.error =
        "--face-names needs words (right left up down front back), gl (px nx py ny "
        "pz nz) or posx (posx negx posy negy posz negz), not \"" +
        text + "\"";
    return false;
}

// Every layout name, "hcross, vcross, ..., faces".
std::string LayoutNames() {
    std::string names;
    for (const CubeLayout layout : kCubeLayouts) {
        names += (names.empty() ? "" : ", ") + std::string(CubeLayoutName(layout));
    }
    return names;
}

bool ParseLayout(const std::string& name, const std::string& text, bool allow_auto,
                 std::optional<CubeLayout>& layout, ConvertOptions& options) {
    if (allow_auto && text == "auto") {
        layout.reset();
        return true;
    }
    layout = CubeLayoutNamed(text);
    if (!layout) {
        options.error = name + " needs one of " + LayoutNames() + (allow_auto ? ", auto" : "") +
                        ", not \"" + text + "\"";
        return false;
    }
    return true;
}

// --to: a cube-map layout, a view's projection, or the panorama (the default).
bool ParseTo(const std::string& text, ConvertOptions& options) {
    const std::optional<NamedProjection> named = ParseProjectionName(text);
    if (!named || (named->kind == NamedProjection::kCubeMap && !named->layout)) {
        options.error = "--to needs one of " + LayoutNames() + ", " + ViewNameList() +
                        ", equirect, not \"" + text + "\"";
        return false;
    }
    // The fields of view and the height given stay.
    JobProjection& to = options.to;
    to.kind = named->kind == NamedProjection::kView      ? JobProjection::kView
              : named->kind == NamedProjection::kCubeMap ? JobProjection::kCubeMap
                                                         : JobProjection::kPanorama;
    to.view = named->view;
    to.layout = named->layout;
    return true;
}

// --from: auto, the panorama, a view's projection, or a cube map (in a
// layout, or "cube": the one --layout names).
bool ParseFrom(const std::string& text, ConvertOptions& options) {
    JobProjection& from = options.from;
    if (text == "cube" || text == "auto") {
        from.kind = text == "cube" ? JobProjection::kCubeMap : JobProjection::kAuto;
        return true;
    }
    const std::optional<NamedProjection> named = ParseProjectionName(text);
    if (!named || (named->kind == NamedProjection::kCubeMap && !named->layout)) {
        options.error = "--from needs auto, equirect, cube, one of " + LayoutNames() +
                        " or a view (" + ViewNameList() + "), not \"" + text + "\"";
        return false;
    }
    // The input's fields of view given stay.
    from.kind = named->kind == NamedProjection::kView      ? JobProjection::kView
                : named->kind == NamedProjection::kCubeMap ? JobProjection::kCubeMap
                                                           : JobProjection::kPanorama;
    from.view = named->view;
    if (named->kind == NamedProjection::kCubeMap) {
        from.layout = named->layout;
    }
    return true;
}

bool ParseHeight(const std::string& text, ConvertOptions& options) {
    const std::optional<int> height = DecimalNumber(text);
    if (!height || *height < 1 || *height > kMaxConvertWidth) {
        options.error = "--height needs a number from 1 to " + std::to_string(kMaxConvertWidth) +
                        ", not \"" + text + "\"";
        return false;
    }
    options.to.height = *height;
    return true;
}

bool ParseGeometry(const std::string& text, ConvertOptions& options) {
    if (text == "exact") {
        options.geometry = PanoramaGeometry::kExact;
    } else if (text == "centred" || text == "centered" || text == "center") {
        options.geometry = PanoramaGeometry::kCentred;
    } else {
        options.error = "--geometry needs exact or centred, not \"" + text + "\"";
        return false;
    }
    return true;
}

bool ParseFilter(const std::string& text, ConvertOptions& options) {
    const std::optional<SampleFilter> filter = SampleFilterNamed(text);
    if (!filter) {
        options.error =
            "--filter needs nearest, bilinear, bicubic or lanczos3, not \"" + text + "\"";
        return false;
    }
    options.sampling.filter = *filter;
    return true;
}

bool ParseSupersample(const std::string& text, ConvertOptions& options) {
    const std::optional<int> n = DecimalNumber(text);
    if (!n || *n < 1 || *n > kMaxSupersample) {
        options.error = "--supersample needs a number from 1 to " +
                        std::to_string(kMaxSupersample) + ", not \"" + text + "\"";
        return false;
    }
    options.sampling.supersample = *n;
    return true;
}

// Degrees of a turn: an optional "-", digits, and optionally "." and more digits,
// from -360 to 360.
std::optional<double> Degrees(const std::string& text) {
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    const size_t digits_begin = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    if (i == digits_begin || i - digits_begin > 3) {
        return std::nullopt;
    }
    if (i < text.size() && text[i] == '.') {
        const size_t fraction_begin = ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        if (i == fraction_begin || i - fraction_begin > 12) {
            return std::nullopt;
        }
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    const double degrees = std::strtod(text.c_str(), nullptr);
    if (degrees < -360 || degrees > 360) {
        return std::nullopt;
    }
    return degrees;
}

// --yaw, --pitch or --roll.
bool ParseTurn(const std::string& name, const std::string& text, ConvertOptions& options) {
    const std::optional<double> degrees = Degrees(text);
    if (!degrees) {
        options.error =
            name + " needs degrees from -360 to 360 (e.g. 90 or -12.5), not \"" + text + "\"";
        return false;
    }
    double& angle = name == "--yaw"     ? options.sampling.turn.yaw
                    : name == "--pitch" ? options.sampling.turn.pitch
                                        : options.sampling.turn.roll;
    angle = *degrees;
    return true;
}

// --filter, --supersample, --yaw, --pitch or --roll.
bool ParseSamplingValue(const std::string& name, const std::string& value,
                        ConvertOptions& options) {
    if (name == "--filter") {
        return ParseFilter(value, options);
    }
    if (name == "--supersample") {
        return ParseSupersample(value, options);
    }
    return ParseTurn(name, value, options);
}

// What sampling beyond one nearest texel asks of the geometry: the centred one,
// which it implies; the exact geometry given with it is refused.
std::string SamplingMistake(ConvertOptions& options, bool geometry_given) {
    if (IsPlainSampling(options.sampling)) {
        return "";
    }
    if (geometry_given && options.geometry == PanoramaGeometry::kExact) {
        const SamplingOptions& sampling = options.sampling;
        const std::string what =
            sampling.filter != SampleFilter::kNearest
                ? "--filter " + std::string(SampleFilterName(sampling.filter))
                : (sampling.supersample != 1 ? "--supersample" : "--yaw, --pitch and --roll");
        return what +
               " samples at pixel and texel centres and needs --geometry centred; --geometry "
               "exact reads one texel per pixel with cube2latlon's scales";
    }
    options.geometry = PanoramaGeometry::kCentred;
    return "";
}

// The options that would change the bytes --exact promises.
constexpr const char* kNotWithExact[] = {
    "--layout", "--geometry",    "--filter", "--supersample", "--yaw",    "--pitch",
    "--roll",   "--compression", "--depth",  "--alpha",       "--format", "--to",
    "--from",   "--height",      "--h-fov",  "--v-fov",       "--d-fov",  "--face-size"};

// The sampling a user gets unless they name it: bicubic at pixel and texel
// centres, except where the exact geometry is asked for, which reads one
// texel per pixel; --exact sets everything cube2latlon's file needs.
std::string DefaultsMistake(ConvertOptions& options, const std::string& given) {
    const auto has = [&given](const char* name) {
        return given.find(std::string(" ") + name + " ") != std::string::npos;
    };
    if (options.exact) {
        for (const char* name : kNotWithExact) {
            if (has(name)) {
                return std::string(
                           "--exact writes cube2latlon's own file and combines with "
                           "--width and --jobs only, not ") +
                       name;
            }
        }
        options.from = JobProjection::CubeMap(CubeLayout::kHcross);
        options.geometry = PanoramaGeometry::kExact;
        options.sampling = SamplingOptions{};
        options.compression = 0;
        return "";
    }
    const bool geometry_given = has("--geometry");
    if (!has("--filter") && !(geometry_given && options.geometry == PanoramaGeometry::kExact)) {
        // The default of every front end, as the library's options state it
        // (the public filters name the engine's in its order).
        options.sampling.filter = static_cast<SampleFilter>(cube2latlon::ConvertOptions{}.filter);
    }
    return SamplingMistake(options, geometry_given);
}

// --h-fov, --v-fov or --d-fov: degrees above 0, up to 360.
bool ParseFieldOfView(const std::string& name, const std::string& text, ConvertOptions& options) {
    const std::optional<double> degrees = Degrees(text);
    if (!degrees || !(*degrees > 0)) {
        options.error = name + " needs degrees above 0, up to 360, not \"" + text + "\"";
        return false;
    }
    FieldOfViewRequest& request = name.starts_with("--in-") ? options.from.fov : options.to.fov;
    std::optional<double>& fov = name.ends_with("-h-fov")   ? request.horizontal
                                 : name.ends_with("-v-fov") ? request.vertical
                                                            : request.diagonal;
    fov = *degrees;
    return true;
}

// --height with a panorama OUTPUT: half the width, as v360's w=2048:h=1024
// says it, is the panorama --width makes (height 0 stands for it).
std::string PanoramaHeightMistake(ConvertOptions& options) {
    if (!options.to.IsPanorama() || options.to.height == 0) {
        return "";
    }
    const int width = options.width > 0 ? options.width : kDefaultJobWidth;
    if (options.to.height == width / 2) {
        options.to.height = 0;
        return "";
    }
    return "--height " + std::to_string(options.to.height) + " with --width " +
           std::to_string(width) + ": a panorama is twice as wide as high (--height " +
           std::to_string(width / 2) + ")";
}

// --height with a cube-map OUTPUT, whose faces are square.
constexpr const char* kHeightNotForCubeMap =
    "--height applies to a panorama or a view OUTPUT; a cube map's faces are square "
    "(--face-size)";

// What a view (--to flat and the like) cannot do with the rest.
std::string ViewMistake(const ConvertOptions& options, const std::string& given) {
    const auto has = [&given](const char* name) {
        return given.find(std::string(" ") + name + " ") != std::string::npos;
    };
    const bool fov_given = has("--h-fov") || has("--v-fov") || has("--d-fov");
    const JobProjection& to = options.to;
    if (!to.IsView()) {
        for (const char* name : {"--h-fov", "--v-fov", "--d-fov"}) {
            if (has(name)) {
                return std::string(name) +
                       " applies to a view: --to flat, fisheye and the like";
            }
        }
        if (to.IsCubeMap() && has("--height")) {
            return kHeightNotForCubeMap;
        }
        return "";
    }
    for (const char* name : {"--face-size", "--geometry"}) {
        if (has(name)) {
            return std::string(name) + " does not apply to a view (always pixel centres)";
        }
    }
    if (!TakesFieldOfView(to.view) && fov_given) {
        return std::string("--to ") + ViewProjectionName(to.view) +
               " shows a fixed part of the sphere; it takes no field of view";
    }
    if (to.fov.diagonal && (to.fov.horizontal || to.fov.vertical)) {
        return "--d-fov sets both fields of view; give it alone, or --h-fov and --v-fov";
    }
    // A measure that grows without end before a half turn (flat's tangent,
    // across and down; cylindrical's, down) bounds its fields of view.
    const ViewRow& row = RowOf(to.view);
    const std::string to_words = std::string("--to ") + row.names[0];
    if (row.across.field_below > 0 && row.down.field_below > 0) {
        for (const std::optional<double>& fov :
             {to.fov.horizontal, to.fov.vertical, to.fov.diagonal}) {
            if (fov && *fov >= row.across.field_below) {
                return to_words + " needs fields of view under " +
                       std::to_string(static_cast<int>(row.across.field_below)) + " degrees";
            }
        }
    } else if (row.down.field_below > 0 && to.fov.vertical &&
               *to.fov.vertical >= row.down.field_below) {
        return to_words + " needs --v-fov under " +
               std::to_string(static_cast<int>(row.down.field_below)) + " degrees";
    }
    return "";
}

// What a view INPUT (--from flat and the like) cannot do with the rest; and
// the input's fields of view without one.
std::string ViewSourceMistake(const ConvertOptions& options, const std::string& given) {
    const auto has = [&given](const char* name) {
        return given.find(std::string(" ") + name + " ") != std::string::npos;
    };
    const bool in_fov_given = has("--in-h-fov") || has("--in-v-fov") || has("--in-d-fov");
    const JobProjection& from = options.from;
    if (!from.IsView()) {
        return in_fov_given ? "--in-h-fov, --in-v-fov and --in-d-fov apply to a view INPUT: "
                              "--from flat, fisheye and the like"
                            : "";
    }
    const char* name_of_from = ViewProjectionName(from.view);
    if (in_fov_given && !TakesFieldOfView(from.view)) {
        return std::string("--from ") + name_of_from +
               " shows a fixed part of the sphere; it takes no "
               "input field of view";
    }
    if (from.fov.diagonal && (from.fov.horizontal || from.fov.vertical)) {
        return "--in-d-fov sets both fields of view; give it alone, or --in-h-fov and --in-v-fov";
    }
    for (const char* name : {"--layout", "--geometry"}) {
        if (has(name)) {
            return std::string(name) + " does not apply to --from " + name_of_from;
        }
    }
    if (options.to.IsView()) {
        return ViewMistake(options, given);
    }
    for (const char* name : {"--h-fov", "--v-fov", "--d-fov"}) {
        if (has(name)) {
            return std::string(name) + " applies to a view OUTPUT: --to flat, fisheye and the like";
        }
    }
    if (options.to.IsCubeMap() && has("--height")) {
        return kHeightNotForCubeMap;
    }
    if (options.to.IsCubeMap()) {
        if (has("--width")) {
            return "--width applies to a panorama or a view OUTPUT; a cube map takes --face-size";
        }
        if (options.to.layout == CubeLayout::kFaces &&
            options.output.find(kFacePlaceholder) == std::string::npos) {
            return "--to faces needs an OUTPUT holding {face}, e.g. sky-{face}.png";
        }
    } else if (has("--face-size")) {
        return "--face-size applies to a cube-map OUTPUT (--to LAYOUT) only";
    }
    return "";
}

// The options that belong to one direction only, and the {face} a faces name needs.
std::string DirectionMistake(const ConvertOptions& options, const std::string& given) {
    const auto has = [&given](const char* name) {
        return given.find(std::string(" ") + name + " ") != std::string::npos;
    };
    const std::string source_mistake = ViewSourceMistake(options, given);
    if (!source_mistake.empty() || options.from.IsView()) {
        return source_mistake;
    }
    if (options.from.IsPanorama() && has("--layout")) {
        return "--layout applies to a cube-map INPUT, not with --from equirect";
    }
    const std::string view_mistake = ViewMistake(options, given);
    if (!view_mistake.empty() || options.to.IsView()) {
        return view_mistake;
    }
    if (options.to.IsCubeMap()) {
        for (const char* name : {"--width", "--geometry"}) {
            if (has(name)) {
                return std::string(name) +
                       " applies to a conversion into a panorama, not with --to";
            }
        }
        if (options.to.layout == CubeLayout::kFaces &&
            options.output.find(kFacePlaceholder) == std::string::npos) {
            return "--to faces needs an OUTPUT holding {face}, e.g. sky-{face}.png";
        }
    }
    if (has("--face-size") && !options.to.IsCubeMap()) {
        return "--face-size applies to --to only";
    }
    if (options.from.layout == CubeLayout::kFaces &&
        options.input.find(kFacePlaceholder) == std::string::npos) {
        return "--layout faces needs an INPUT holding {face}, e.g. sky-{face}.png";
    }
    return "";
}

bool ParseJobs(const std::string& text, ConvertOptions& options) {
    const std::optional<int> jobs = DecimalNumber(text);
    if (!jobs || *jobs < 1 || *jobs > kMaxConvertJobs) {
        options.error = "--jobs needs a number from 1 to " + std::to_string(kMaxConvertJobs) +
                        ", not \"" + text + "\"";
        return false;
    }
    options.jobs = *jobs;
    return true;
}

bool ParseOutDir(const std::string& text, ConvertOptions& options) {
    if (text.empty()) {
        options.error = "--out-dir needs a folder";
        return false;
    }
    options.out_dir = text;
    return true;
}

// A batch's names are all INPUTs, each a single file.
std::string BatchMistake(const ConvertOptions& options, const std::vector<std::string>& names) {
    if (names.empty()) {
        return "missing INPUT";
    }
    for (const std::string& name : names) {
        if (name == kStandardStreamName) {
            return "a batch reads files; standard input has no name";
        }
    }
    if (options.from.layout == CubeLayout::kFaces || options.to.layout == CubeLayout::kFaces) {
        return "--out-dir converts single files; six-face files need one run each";
    }
    return "";
}

// What the deep options cannot do with the rest, or "": a depth or alpha the
// output format has no room for, as its row says.
std::string DeepMistake(const ConvertOptions& options) {
    OutputFormat format;
    format.codec = options.format;
    format.depth = options.depth;
    format.keep_alpha = options.keep_alpha;
    return FormatMistake(format, {"--depth 16", "--alpha keep"});
}

ConvertOptions UsageError(ConvertOptions options, const std::string& error) {
    options.action = ConvertOptions::kUsageError;
    options.error = error;
    return options;
}

}  // namespace

ConvertOptions ParseConvertOptions(int argc, const char* const* argv) {
    ConvertOptions options;
    std::vector<std::string> names;  // INPUT and OUTPUT, or a batch's INPUTs
    std::string given;               // " --name " for every option with a value met
    bool options_ended = false;
    bool format_given = false;
    std::map<std::string, std::string> values;  // the value of every option met
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool is_option = !options_ended && arg.size() > 1 && arg[0] == '-';
        if (!is_option) {
            names.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            options.action = ConvertOptions::kHelp;
            return options;
        }
        if (arg == "--version") {
            options.action = ConvertOptions::kVersion;
            return options;
        }
        if (arg == "--time") {
            options.print_time = true;
            continue;
        }
        if (arg == "--exact") {
            options.exact = true;
            continue;
        }
        // Options with a value: "--name VALUE" or "--name=VALUE".
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const bool known =
            name == "--width" || name == "--compression" || name == "--layout" || name == "--to" ||
            name == "--face-size" || name == "--geometry" || name == "--jobs" ||
            name == "--out-dir" || name == "--depth" || name == "--alpha" || name == "--format" ||
            name == "--filter" || name == "--supersample" || name == "--yaw" || name == "--pitch" ||
            name == "--roll" || name == "--from" || name == "--height" || name == "--h-fov" ||
            name == "--v-fov" || name == "--d-fov" || name == "--face-names" ||
            name == "--in-h-fov" || name == "--in-v-fov" || name == "--in-d-fov";
        // The file formats' own options.
        const bool format_option = name == "--quality" || name == "--metadata";
        if (!known && !format_option) {
            return UsageError(options, "unknown option \"" + arg + "\"");
        }
        given += " " + name + " ";
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return UsageError(options, name + " needs a value");
        }
        // One value an option: a second, other one would otherwise win unseen.
        const auto [earlier, first_time] = values.emplace(name, value);
        if (!first_time && earlier->second != value) {
            return UsageError(options, name + " is given twice, as \"" + earlier->second +
                                           "\" and as \"" + value + "\"; give it once");
        }
        bool valid = false;
        if (name == "--width") {
            valid = ParseWidth(value, options);
        } else if (name == "--compression") {
            valid = ParseCompression(value, options);
        } else if (name == "--layout") {
            valid = ParseLayout(name, value, true, options.from.layout, options);
        } else if (name == "--to") {
            valid = ParseTo(value, options);
        } else if (name == "--from") {
            valid = ParseFrom(value, options);
        } else if (name == "--height") {
            valid = ParseHeight(value, options);
        } else if (name.ends_with("-h-fov") || name.ends_with("-v-fov") ||
                   name.ends_with("-d-fov")) {
            valid = ParseFieldOfView(name, value, options);
        } else if (name == "--face-size") {
            valid = ParseFaceSize(value, options);
        } else if (name == "--face-names") {
            valid = ParseFaceNames(value, options);
        } else if (name == "--jobs") {
            valid = ParseJobs(value, options);
        } else if (name == "--out-dir") {
            valid = ParseOutDir(value, options);
        } else if (name == "--geometry") {
            valid = ParseGeometry(value, options);
        } else if (name == "--filter" || name == "--supersample" || name == "--yaw" ||
                   name == "--pitch" || name == "--roll") {
            valid = ParseSamplingValue(name, value, options);
        } else {
            valid = ParseDeepValue(name, value, options);
        }
        if (!valid) {
            return UsageError(options, options.error);
        }
        format_given = format_given || name == "--format";
    }
    const std::string height_mistake = PanoramaHeightMistake(options);
    if (!height_mistake.empty()) {
        return UsageError(options, height_mistake);
    }
    // --layout names a cube map's layout: INPUT is one.
    if (options.from.kind == JobProjection::kAuto &&
        given.find(" --layout ") != std::string::npos) {
        options.from.kind = JobProjection::kCubeMap;
    }
    const std::string sampling_mistake = DefaultsMistake(options, given);
    if (options.to.IsView() || options.from.IsView()) {
        options.geometry = PanoramaGeometry::kCentred;
    }
    if (!sampling_mistake.empty()) {
        return UsageError(options, sampling_mistake);
    }
    if (!options.out_dir.empty()) {
        std::string mistake = BatchMistake(options, names);
        if (mistake.empty()) {
            mistake = DirectionMistake(options, given);
        }
        if (mistake.empty()) {
            mistake = DeepMistake(options);
        }
        if (!mistake.empty()) {
            return UsageError(options, mistake);
        }
        options.inputs = names;
        return options;
    }
    if (names.empty()) {
        return UsageError(options, "missing INPUT and OUTPUT");
    }
    if (names.size() == 1) {
        return UsageError(options, "missing OUTPUT");
    }
    if (names.size() > 2) {
        return UsageError(options, "unexpected argument \"" + names[2] + "\"");
    }
    options.input = names[0];
    options.output = names[1];
    if (!format_given) {
        TakeFormatOfName(options.output, options);
    }
    if (options.exact && options.format != &kPngCodec) {
        return UsageError(options, "--exact writes cube2latlon's PNG; OUTPUT names another kind");
    }
    const std::string deep_mistake = DeepMistake(options);
    if (!deep_mistake.empty()) {
        return UsageError(options, deep_mistake);
    }
    const std::string mistake = DirectionMistake(options, given);
    if (!mistake.empty()) {
        return UsageError(options, mistake);
    }
    return options;
}
