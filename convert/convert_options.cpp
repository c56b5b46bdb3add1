// Reading the converter's command line. Numbers are plain decimal digits (no
// sign, no spaces, no leading "+"); anything else is a usage error.
#include "convert/convert_options.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cube2latlon/convert.h"
#include "engine/job_rules.h"
#include "engine/lighting_face_files.h"
#include "image/codec_registry.h"
#include "image/codec_table.h"
#include "image/loader.h"
#include "projection/cube_layouts.h"
#include "projection/projection_names.h"
#include "sampling/sampling_options.h"

namespace {

// The options as the converter names them, in JobField order.
constexpr JobFieldWords kConverterWords = {
    "--from",     "--to",       "--layout",      "--width",         "--height",  "--face-size",
    "--geometry", "--filter",   "--supersample", "--yaw",           "--pitch",   "--roll",
    "--rorder",   "--h-offset", "--v-offset",    "--h-fov",         "--v-fov",   "--d-fov",
    "--in-h-fov", "--in-v-fov", "--in-d-fov",    "--in-forder",     "--in-frot", "--out-forder",
    "--out-frot", "--jobs",     "--depth 16",    "--alpha keep",    "floats",    "--compression",
    "--quality",  "--format",   "--tile-size",   "--fallback-size", "limits",    "--frame-size",
    "INPUT",      "OUTPUT"};

// The field an option (its name, "--yaw") sets.
JobField FieldOfOption(const std::string& name) {
    // Each entry is compared by its first word only, so "--depth 16" is matched by the name
    // "--depth" and "--alpha keep" by "--alpha"; entries without dashes such as "floats",
    // "limits", "INPUT" and "OUTPUT" are never equal to an option name.
    for (size_t field = 0; field < kJobFieldCount; ++field) {
        const std::string_view word = kConverterWords[field];
        // For a one-word entry find(' ') gives npos, and substr(0, npos) keeps the whole word.
        if (word.substr(0, word.find(' ')) == name) {
            return static_cast<JobField>(field);
        }
    }
    // Reached only for a name the table lacks; the callers here (turns, offsets, fields of view)
    // pass names the table holds, so this fallback only keeps the function total.
    return JobField::kFrom;
}

// The value of a decimal number of at most 9 digits (enough for every limit
// here), or nothing when text is not one.
std::optional<int> DecimalNumber(const std::string& text) {
    // Nine digits at most keeps the value below 1,000,000,000, under the 32-bit int limit, so the
    // loop below cannot overflow; the empty text is refused, and leading zeros are accepted ("007"
    // gives 7).
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : text) {
        // A sign, a space, a '+' or a decimal point all fail here, so "-5" and "4096.0" are
        // refused.
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Builds the value left to right: "640" gives 6, then 64, then 640.
        value = value * 10 + (c - '0');
    }
    return value;
}

// A number option's value: its digits read here, its range the rule book's.
bool ParseNumber(const std::string& text, JobField field, int& value, ConvertOptions& options) {
    // Only the spelling is checked here; a value such as 0 passes and is left for RuleMistake to
    // refuse through the rule book's range.
    const std::optional<int> number = DecimalNumber(text);
    if (!number) {
        options.error = FieldNeeds(field, kConverterWords) + ", not \"" + text + "\"";
        return false;
    }
    // The target field is written only on success; on failure the caller turns options.error into
    // a usage error and stops parsing.
    value = *number;
    return true;
}

bool ParseWidth(const std::string& text, ConvertOptions& options) {
    return ParseNumber(text, JobField::kWidth, options.width, options);
}

bool ParseCompression(const std::string& text, ConvertOptions& options) {
    return ParseNumber(text, JobField::kCompression, options.compression, options);
}

bool ParseDepth(const std::string& text, ConvertOptions& options) {
    // Only the exact texts pass, so "08" or "16 " are refused.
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
    // "drop" sets false, "keep" sets true; --alpha-mask also sets true without going through here.
    options.keep_alpha = text == "keep";
    return true;
}

// The formats: a name or extension of the codec registry ("jpeg", "jpg"), and
// OUTPUT's extension.
const TImageCodec* FormatNamed(const std::string& name) {
    // A registry name is tried before an extension, and a codec with no encoder counts as unknown,
    // so --format and OUTPUT's extension accept only formats that can be written.
    const TImageCodec* codec = FindCodecByName(name);
    if (codec == nullptr) {
        codec = FindCodecByExtension(name);
    }
    return codec != nullptr && codec->encode != nullptr ? codec : nullptr;
}

bool ParseFormat(const std::string& text, ConvertOptions& options) {
    // Video-frame names are tried before the codecs: y4m, yuv4mpegpipe or a raw colour name switch
    // the run to the frame stream and leave options.format untouched; raw_colour falls back to
    // kRgb24 when the name is y4m.
    const std::optional<FrameColour> raw = RawColourNamed(text);
    if (text == "y4m" || text == "yuv4mpegpipe" || raw) {
        options.frames.asked = true;
        options.frames.raw = raw.has_value();
        options.raw_colour = raw.value_or(FrameColour::kRgb24);
        return true;
    }
    const TImageCodec* format = FormatNamed(text);
    if (format == nullptr) {
        // The list of writable codecs is built at the time of the error, so it follows the
        // registry's contents.
        options.error = "--format needs " + ListCodecNames(CodecUse::kWritten) + ", not \"" + text +
                        "\" (or y4m, rgb24, gbrp for video frames)";
        return false;
    }
    options.format = format;
    return true;
}

// The format OUTPUT's extension names, in any case; PNG for a name without
// one (a device, a FIFO). An extension no writer claims is kept in
// options.unknown_extension, for the refusal before INPUT is opened.
void TakeFormatOfName(const std::string& name, ConvertOptions& options) {
    // The last dot is taken, so "pano.tar.png" yields "png"; a trailing dot ("out.") or a slash
    // after the dot ("dir.d/out") means no extension, and PNG stays.
    const size_t dot = name.rfind('.');
    // PNG is set before any check so that every early return below leaves PNG chosen.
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
        // The format stays PNG here, but the recorded extension lets FormatRefusal refuse the name
        // before INPUT is opened.
        options.unknown_extension = extension;
    }
}

bool ParseQuality(const std::string& text, ConvertOptions& options) {
    return ParseNumber(text, JobField::kQuality, options.quality, options);
}

bool ParseMetadata(const std::string& text, ConvertOptions& options) {
    // Only these three exact words are accepted; anything else becomes the usage error below.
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
    // Reached from the parser's last branch, which also routes --quality and --metadata here; any
    // name not matched by the tests above is read as --format.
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
    return ParseNumber(text, JobField::kFaceSize, options.face_size, options);
}

bool ParseFaceNames(const std::string& text, ConvertOptions& options) {
    // The first naming whose name equals the text wins; the error below spells out the six faces
    // of each naming.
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
    // The separator is added only once names holds something, so the list has no leading comma.
    std::string names;
    for (const CubeLayout layout : kCubeLayouts) {
        names += (names.empty() ? "" : ", ") + std::string(CubeLayoutName(layout));
    }
    return names;
}

bool ParseLayout(const std::string& name, const std::string& text, bool allow_auto,
                 std::optional<CubeLayout>& layout, ConvertOptions& options) {
    // "auto" clears the layout (no layout named); only callers passing allow_auto accept it, and
    // --layout does.
    if (allow_auto && text == "auto") {
        layout.reset();
        return true;
    }
    // An unknown name yields an empty optional, which both clears any earlier layout and triggers
    // the error.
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
    // Lighting and tile products are tried first; they fill options.lighting or options.tiles and
    // leave options.to as it was.
    if (ParseLightingProduct(text, options.lighting) || ParseTileProduct(text, options.tiles)) {
        return true;
    }
    const std::optional<NamedProjection> named = ParseProjectionName(text);
    // A name that parses as a cube map but carries no layout is refused, as is any name the
    // projection table does not know.
    if (!named || (named->kind == NamedProjection::kCubeMap && !named->layout)) {
        options.error = "--to needs one of " + LayoutNames() + ", " + ViewNameList() +
                        ", equirect, tiles, ibl, irradiance, sh, not \"" + text + "\"";
        return false;
    }
    // The fields of view and the height given stay.
    JobProjection& to = options.to;
    // Only kind, view and layout change, so --h-fov, --v-fov, --d-fov and --height keep their
    // values whether they come before or after --to.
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
    // "cube" sets only the kind, so the layout comes from --layout wherever it appears; "auto"
    // returns the kind to kAuto without clearing a layout.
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
    // A view or panorama name leaves from.layout as --layout set it; only a cube-map name with a
    // layout replaces it.
    if (named->kind == NamedProjection::kCubeMap) {
        from.layout = named->layout;
    }
    return true;
}

bool ParseHeight(const std::string& text, ConvertOptions& options) {
    // The height goes to the output projection; for a panorama PanoramaHeightTaken later zeroes it
    // once the rule book has checked it.
    return ParseNumber(text, JobField::kHeight, options.to.height, options);
}

bool ParseGeometry(const std::string& text, ConvertOptions& options) {
    // "centred", "centered" and "center" all name the same geometry.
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
    // An empty optional means the name is none of SampleFilterNameList's.
    const std::optional<SampleFilter> filter = SampleFilterNamed(text);
    if (!filter) {
        options.error = "--filter needs " + SampleFilterNameList() + ", not \"" + text + "\"";
        return false;
    }
    options.sampling.filter = *filter;
    return true;
}

bool ParseSupersample(const std::string& text, ConvertOptions& options) {
    // The count is stored as parsed; its range is the rule book's.
    return ParseNumber(text, JobField::kSupersample, options.sampling.supersample, options);
}

// Degrees of a turn: an optional "-", digits, and optionally "." and more digits,
// from -360 to 360.
std::optional<double> Degrees(const std::string& text) {
    // The grammar is an optional '-', one to three integer digits, and optionally '.' with one to
    // twelve fraction digits; "-12.5" and "360" pass, while ".5", "5.", "+5", "1e2" and "1000" are
    // refused.
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    const size_t digits_begin = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    // No integer digit, or more than three, gives nothing; the three-digit limit keeps the
    // magnitude below 1000.
    if (i == digits_begin || i - digits_begin > 3) {
        return std::nullopt;
    }
    if (i < text.size() && text[i] == '.') {
        const size_t fraction_begin = ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        // A dot must be followed by at least one digit and at most twelve.
        if (i == fraction_begin || i - fraction_begin > 12) {
            return std::nullopt;
        }
    }
    // Anything left over, as in "12abc" or "1.5.2", refuses the text.
    if (i != text.size()) {
        return std::nullopt;
    }
    // By now the text holds only a sign, digits and one dot, so strtod consumes all of it and the
    // end pointer is not needed.
    return std::strtod(text.c_str(), nullptr);
}

// --yaw, --pitch or --roll.
bool ParseTurn(const std::string& name, const std::string& text, ConvertOptions& options) {
    // The same grammar serves offsets and fields of view; the example in the error is specific to
    // turns.
    const std::optional<double> degrees = Degrees(text);
    if (!degrees) {
        options.error = FieldNeeds(FieldOfOption(name), kConverterWords) +
                        " (e.g. 90 or -12.5), not \"" + text + "\"";
        return false;
    }
    // Any name that is neither --yaw nor --pitch sets roll; the only caller sends nothing else.
    double& angle = name == "--yaw"     ? options.sampling.turn.yaw
                    : name == "--pitch" ? options.sampling.turn.pitch
                                        : options.sampling.turn.roll;
    angle = *degrees;
    return true;
}

// --rorder: its three letters, the rule book's to check.
void ParseTurnOrder(const std::string& text, ConvertOptions& options) {
    // The array takes at least four chars, as index 3 is written for three letters; one or two
    // letters are copied as they are and left for the rule book to refuse.
    char* order = options.sampling.turn.order;
    const size_t length = std::min<size_t>(text.size(), 3);
    std::copy_n(text.begin(), length, order);
    order[length] = 0;
    if (text.size() > 3) {
        order[0] = '?';  // more than three: no order
    }
}

// --h-offset or --v-offset: a decimal number, its range the rule book's.
bool ParseOffset(const std::string& name, const std::string& text, ConvertOptions& options) {
    // Offsets reuse the turn grammar, so "0.25" and "-0.5" pass while ".25" and "+0.5" do not.
    const std::optional<double> number = Degrees(text);
    if (!number) {
        options.error = FieldNeeds(FieldOfOption(name), kConverterWords) +
                        " (e.g. 0.25 or -0.5), not \"" + text + "\"";
        return false;
    }
    (name == "--h-offset" ? options.sampling.turn.offset_right
                          : options.sampling.turn.offset_down) = *number;
    return true;
}

// --in-forder, --out-forder, --in-frot or --out-frot: a cube map's faces in
// its blocks, their letters or their turns.
bool IsFaceOption(const std::string& name) {
    // These four are routed to ParseFaceOption and are always valid at parse time.
    return name == "--in-forder" || name == "--out-forder" || name == "--in-frot" ||
           name == "--out-frot";
}

// Six characters, the rule book's to check (more than six: none it takes).
void ParseFaceOption(const std::string& name, const std::string& text, ConvertOptions& options) {
    // rfind with position 0 is a starts-with test: "--in-" picks the input's packing, anything
    // else the output's.
    FramePacking& packing =
        name.rfind("--in-", 0) == 0 ? options.input_frame : options.output_frame;
    // A name holding "forder" sets the face letters; the "frot" names set the face turns.
    SetFaceLetters(
        name.find("forder") != std::string::npos ? packing.face_order : packing.face_turns, text);
}

// --filter, --supersample, --yaw, --pitch, --roll, --rorder, --h-offset or
// --v-offset.
bool ParseSamplingValue(const std::string& name, const std::string& value,
                        ConvertOptions& options) {
    // Filter, order, offsets and supersample are picked out first; every other name reaching here
    // is a turn.
    if (name == "--filter") {
        return ParseFilter(value, options);
    }
    if (name == "--rorder") {
        ParseTurnOrder(value, options);
        return true;
    }
    if (name == "--h-offset" || name == "--v-offset") {
        return ParseOffset(name, value, options);
    }
    if (name == "--supersample") {
        return ParseSupersample(value, options);
    }
    // Only --yaw, --pitch and --roll remain at this point.
    return ParseTurn(name, value, options);
}

// The options that would change the bytes --exact promises.
constexpr const char* kNotWithExact[] = {
    "--layout",  "--geometry",    "--filter",    "--supersample", "--yaw",       "--pitch",
    "--roll",    "--rorder",      "--h-offset",  "--v-offset",    "--h-flip",    "--v-flip",
    "--d-flip",  "--compression", "--depth",     "--alpha",       "--format",    "--to",
    "--from",    "--height",      "--h-fov",     "--v-fov",       "--d-fov",     "--face-size",
    "--ih-flip", "--iv-flip",     "--in-trans",  "--out-trans",   "--in-forder", "--out-forder",
    "--in-frot", "--out-frot",    "--alpha-mask"};

// The sampling a user gets unless they name it: bicubic at pixel and texel
// centres, except where the exact geometry is asked for, which reads one
// texel per pixel; --exact sets everything cube2latlon's file needs.
std::string DefaultsMistake(ConvertOptions& options, const std::string& given) {
    // given holds " --name " for each option with a value and for the flags that record
    // themselves, so the spaces on both sides keep " --h-fov " from matching inside " --in-h-fov
    // "; --time and --exact are never recorded and never match.
    const auto has = [&given](const char* name) {
        return given.find(std::string(" ") + name + " ") != std::string::npos;
    };
    // With --exact the first listed option found is refused by name; otherwise the input becomes
    // an hcross cube map with exact geometry, default sampling and compression 0, overwriting
    // whatever was parsed.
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
    // The library's default filter is set unless --filter was named or --geometry exact was named
    // explicitly, in which case the sampling's own default filter stays.
    const bool geometry_given = has("--geometry");
    if (!has("--filter") && !(geometry_given && options.geometry == PanoramaGeometry::kExact)) {
        // The default of every front end, as the library's options state it
        // (the public filters name the engine's in its order).
        options.sampling.filter = static_cast<SampleFilter>(cube2latlon::ConvertOptions{}.filter);
    }
    // Sampling beyond one nearest texel takes the centred geometry unless the
    // exact one is named (which the rule book then refuses with it).
    if (!IsPlainSampling(options.sampling) && !geometry_given) {
        // An exact geometry that was not named gives way to centred when the sampling is more than
        // one nearest texel.
        options.geometry = PanoramaGeometry::kCentred;
    }
    return "";
}

// --h-fov, --v-fov or --d-fov: degrees above 0, up to 360.
bool ParseFieldOfView(const std::string& name, const std::string& text, ConvertOptions& options) {
    // Any value the turn grammar accepts passes here; the range of a field of view is left to the
    // rule book.
    const std::optional<double> degrees = Degrees(text);
    if (!degrees) {
        options.error = FieldNeeds(FieldOfOption(name), kConverterWords) + ", not \"" + text + "\"";
        return false;
    }
    // The "--in-" prefix selects the input's request; the suffix selects the axis, and a "-d-fov"
    // name falls to the diagonal.
    FieldOfViewRequest& request = name.starts_with("--in-") ? options.from.fov : options.to.fov;
    std::optional<double>& fov = name.ends_with("-h-fov")   ? request.horizontal
                                 : name.ends_with("-v-fov") ? request.vertical
                                                            : request.diagonal;
    fov = *degrees;
    return true;
}

// --frame-size WxH: the size of raw frames, each side from 1 to the image limit's.
bool ParseFrameSize(const std::string& text, ConvertOptions& options) {
    // The first 'x' splits the text: "3840x1920" gives 3840 and 1920, "1x2x3" fails as "2x3" is no
    // number, and no 'x' at all leaves both sides empty and refused.
    const size_t x = text.find('x');
    const std::optional<int> width =
        x == std::string::npos ? std::nullopt : DecimalNumber(text.substr(0, x));
    const std::optional<int> height =
        x == std::string::npos ? std::nullopt : DecimalNumber(text.substr(x + 1));
    if (!width || !height || *width < 1 || *height < 1 || *width > kMaxImageSide ||
        *height > kMaxImageSide) {
        options.error = "--frame-size needs WxH, each from 1 to " + std::to_string(kMaxImageSide) +
                        " (e.g. 3840x1920), not \"" + text + "\"";
        return false;
    }
    options.frames.frame_width = *width;
    options.frames.frame_height = *height;
    return true;
}

// Whether a name ends in .y4m, in any case.
bool NamesY4m(const std::string& name) {
    // Names shorter than four chars cannot end in ".y4m".
    if (name.size() < 4) {
        return false;
    }
    std::string end = name.substr(name.size() - 4);
    for (char& c : end) {
        // Only ASCII capitals are lowered, so "PANO.Y4M" ends in ".y4m".
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return end == ".y4m";
}

bool ParseJobs(const std::string& text, ConvertOptions& options) {
    return ParseNumber(text, JobField::kJobs, options.jobs, options);
}

bool ParseOutDir(const std::string& text, ConvertOptions& options) {
    // "--out-dir=" yields an empty value, which is refused here.
    if (text.empty()) {
        options.error = "--out-dir needs a folder";
        return false;
    }
    options.out_dir = text;
    return true;
}

// A batch's names are all INPUTs, each a single file.
std::string BatchMistake(const ConvertOptions& options, const std::vector<std::string>& names) {
    // A batch has no OUTPUT: every name is an INPUT, and at least one is needed.
    if (names.empty()) {
        return "missing INPUT";
    }
    for (const std::string& name : names) {
        if (name == kStandardStreamName) {
            return "a batch reads files; standard input has no name";
        }
    }
    // A faces layout may come from --layout, --from or --to; any of them refuses the batch.
    if (options.from.layout == CubeLayout::kFaces || options.to.layout == CubeLayout::kFaces) {
        return "--out-dir converts single files; six-face files need one run each";
    }
    return "";
}

// What the rule book refuses of the job the options ask for, in the
// converter's words, or "".
std::string RuleMistake(const ConvertOptions& options, const std::string& given) {
    // tiles is a local whose address the request holds only while RefusalOf runs, and it is set
    // only when a tile set was asked for.
    const ConversionJob job = JobSettingsOf(options);
    const TileRequest tiles = TileRequestOf(options);
    JobRequest request{job, {}};
    request.tiles = options.tiles.asked ? &tiles : nullptr;
    // A field counts as given when the first word of its entry, which must start with "--",
    // appears in given; "--depth 16" is matched by " --depth ", and entries like "floats" or
    // "INPUT" are never marked.
    for (size_t field = 0; field < kJobFieldCount; ++field) {
        const std::string_view word = kConverterWords[field];
        std::string met = " ";
        met.append(word.substr(0, word.find(' '))).append(" ");
        if (word.starts_with("--") && given.find(met) != std::string::npos) {
            request.given.set(field);
        }
    }
    // An empty reason means the rule book refuses nothing.
    return RefusalOf(request, kConverterWords).reason;
}

// A panorama's --height, once the rule book has found it half the width, is
// the panorama's own (0).
ConvertOptions PanoramaHeightTaken(ConvertOptions& options) {
    // The options are changed in place and a copy is returned, so callers can return it directly.
    if (options.to.IsPanorama()) {
        options.to.height = 0;
    }
    return options;
}

// Taken by value so the caller's partly parsed options come back marked as a usage error.
ConvertOptions UsageError(ConvertOptions options, const std::string& error) {
    options.action = ConvertOptions::kUsageError;
    options.error = error;
    return options;
}

// A tile set's format and quality unless named (JPEG at generate.py's 75),
// then its rules; it reads a file and writes a folder.
ConvertOptions TileDefaultsTaken(ConvertOptions& options, const std::string& given,
                                 bool format_given) {
    // JPEG is used unless --format was named, and the tile request's default quality unless
    // --quality was; both are set before RuleMistake so it judges the tile set as it will run.
    if (!format_given) {
        options.format = &kJpegCodec;
    }
    if (given.find(" --quality ") == std::string::npos) {
        options.quality = TileRequest{}.quality;
    }
    const std::string mistake = RuleMistake(options, given);
    if (!mistake.empty()) {
        return UsageError(options, mistake);
    }
    // Checked after the rule book, so its refusal comes first when both apply.
    if (options.input == kStandardStreamName || options.output == kStandardStreamName) {
        return UsageError(options,
                          "--to tiles reads a file and writes a folder, not a standard stream");
    }
    return options;
}

}  // namespace

// Arguments are read in one pass: names are collected, flags set fields at once, and valued
// options are parsed as met; after the loop come the checks on option combinations, defaults,
// batch or name counts, format from OUTPUT, and the rule book, each returning a usage error at the
// first failure.
ConvertOptions ParseConvertOptions(int argc, const char* const* argv) {
    ConvertOptions options;
    std::vector<std::string> names;  // INPUT and OUTPUT, or a batch's INPUTs
    std::string given;               // " --name " for every option with a value met
    bool options_ended = false;
    bool format_given = false;
    std::map<std::string, std::string> values;  // the value of every option met
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" is a name (a standard stream), and after "--" every argument is a name, so a
        // file called "-x" can be given.
        const bool is_option = !options_ended && arg.size() > 1 && arg[0] == '-';
        if (!is_option) {
            names.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        // Help and version return at once: "--help --bogus" prints help, while "--bogus --help"
        // stops at the unknown option first.
        if (arg == "--help" || arg == "-h") {
            options.action = ConvertOptions::kHelp;
            return options;
        }
        if (arg == "--version") {
            options.action = ConvertOptions::kVersion;
            return options;
        }
        // --time and --exact are not added to given, so repeating them is harmless and
        // DefaultsMistake never sees them.
        if (arg == "--time") {
            options.print_time = true;
            continue;
        }
        if (arg == "--exact") {
            options.exact = true;
            continue;
        }
        // v360's alpha_mask: what a pixel does not see is transparent, as
        // --alpha keep makes it.
        if (arg == "--alpha-mask") {
            // --alpha-mask records itself in given so that --exact refuses it.
            options.keep_alpha = true;
            given += " " + arg + " ";
            continue;
        }
        // How the two files pack their frames, as v360's ih_flip, iv_flip,
        // in_trans and out_trans.
        if (arg == "--ih-flip" || arg == "--iv-flip" || arg == "--in-trans" ||
            arg == "--out-trans") {
            (arg == "--ih-flip"    ? options.input_frame.mirror_across
             : arg == "--iv-flip"  ? options.input_frame.mirror_down
             : arg == "--in-trans" ? options.input_frame.transposed
                                   : options.output_frame.transposed) = true;
            // Recording these flags in given lets --exact refuse them by name.
            given += " " + arg + " ";
            continue;
        }
        // The mirrors of the turned direction, as v360's h_flip, v_flip, d_flip.
        if (arg == "--h-flip" || arg == "--v-flip" || arg == "--d-flip") {
            (arg == "--h-flip"   ? options.sampling.turn.mirror_across
             : arg == "--v-flip" ? options.sampling.turn.mirror_down
                                 : options.sampling.turn.mirror_depth) = true;
            given += " " + arg + " ";
            continue;
        }
        // --force records itself so that later checks on given can see it.
        if (arg == "--force") {
            options.tiles.replace = true;
            given += " --force ";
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
            name == "--roll" || name == "--rorder" || name == "--h-offset" ||
            name == "--v-offset" || name == "--from" || name == "--height" || name == "--h-fov" ||
            name == "--v-fov" || name == "--d-fov" || name == "--face-names" ||
            name == "--in-h-fov" || name == "--in-v-fov" || name == "--in-d-fov" ||
            name == "--tile-size" || name == "--fallback-size" || name == "--frame-size" ||
            IsFaceOption(name) || IsLightingOption(name) || IsTileOption(name);
        // The file formats' own options.
        const bool format_option = name == "--quality" || name == "--metadata";
        // The error quotes the whole argument, value included.
        if (!known && !format_option) {
            return UsageError(options, "unknown option \"" + arg + "\"");
        }
        // The name is recorded before its value is read, so a missing or bad value still leaves it
        // in given, though parsing stops.
        given += " " + name + " ";
        std::string value;
        // The next argument is taken as the value even when it starts with '-', so "--yaw -90"
        // works; an option that is the last argument has no value.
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
        // Order matters: the field-of-view suffixes are tested before --face-size, and the tile
        // sizes before the other tile options; the last branch gets --depth, --alpha, --format,
        // --quality and --metadata.
        bool valid = false;
        if (name == "--width") {
            valid = ParseWidth(value, options);
        } else if (name == "--compression") {
            valid = ParseCompression(value, options);
        } else if (name == "--layout") {
            // --layout describes INPUT, so it fills from.layout and accepts "auto".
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
        } else if (name == "--frame-size") {
            valid = ParseFrameSize(value, options);
        } else if (name == "--out-dir") {
            valid = ParseOutDir(value, options);
        } else if (name == "--geometry") {
            valid = ParseGeometry(value, options);
        } else if (name == "--tile-size" || name == "--fallback-size") {
            // The tile sizes are read straight into the tile request, with the rule book's fields
            // for their error text.
            TileRequest& request = options.tiles.request;
            valid =
                name == "--tile-size"
                    ? ParseNumber(value, JobField::kTileSize, request.tile_size, options)
                    : ParseNumber(value, JobField::kFallbackSize, request.fallback_size, options);
        } else if (IsTileOption(name)) {
            valid = ParseTileValue(name, value, options.tiles, options.error);
        } else if (IsFaceOption(name)) {
            ParseFaceOption(name, value, options);
            valid = true;
        } else if (IsLightingOption(name)) {
            valid = ParseLightingValue(name, value, options.lighting, options.error);
        } else if (name == "--filter" || name == "--supersample" || name == "--yaw" ||
                   name == "--pitch" || name == "--roll" || name == "--rorder" ||
                   name == "--h-offset" || name == "--v-offset") {
            valid = ParseSamplingValue(name, value, options);
        } else {
            valid = ParseDeepValue(name, value, options);
        }
        // Each helper fills options.error before returning false, so its message becomes the usage
        // error.
        if (!valid) {
            return UsageError(options, options.error);
        }
        // Set only after a successful parse; a --format of y4m or a raw colour also counts, which
        // keeps OUTPUT's extension from choosing a format later.
        format_given = format_given || name == "--format";
    }
    // --layout names a cube map's layout: INPUT is one.
    if (options.from.kind == JobProjection::kAuto &&
        given.find(" --layout ") != std::string::npos) {
        options.from.kind = JobProjection::kCubeMap;
    }
    // Lighting and tile combinations are checked before defaults; when both fail, the lighting
    // mistake is the one reported.
    const std::string lighting_mistake =
        LightingMistake(options.lighting, given, !options.out_dir.empty(), options.exact);
    const std::string tile_mistake =
        TileMistake(options.tiles, given, !options.out_dir.empty(), options.exact);
    if (!lighting_mistake.empty() || !tile_mistake.empty()) {
        return UsageError(options, lighting_mistake.empty() ? tile_mistake : lighting_mistake);
    }
    const bool lighting = options.lighting.product.has_value();
    // Lighting jobs skip the sampling defaults and the --exact settings.
    const std::string sampling_mistake = lighting ? "" : DefaultsMistake(options, given);
    // A view on either side always takes the centred geometry, overriding what DefaultsMistake
    // chose; its mistake is reported only after this.
    if (options.to.IsView() || options.from.IsView()) {
        options.geometry = PanoramaGeometry::kCentred;
    }
    if (!sampling_mistake.empty()) {
        return UsageError(options, sampling_mistake);
    }
    // A batch returns here, before any format is taken from a file name, and its names all become
    // inputs.
    if (!options.out_dir.empty()) {
        std::string mistake = BatchMistake(options, names);
        if (mistake.empty()) {
            mistake = RuleMistake(options, given);
        }
        if (!mistake.empty()) {
            return UsageError(options, mistake);
        }
        options.inputs = names;
        return PanoramaHeightTaken(options);
    }
    // Two names are required here; a third is refused later as an unexpected argument.
    if (options.tiles.asked && names.size() < 2) {
        return UsageError(options, "--to tiles needs INPUT and OUTDIR");
    }
    // The DFG table is made of no source: its one name is OUTPUT.
    if (lighting && *options.lighting.product == LightingProduct::kDfg) {
        if (names.empty()) return UsageError(options, "missing OUTPUT");
        if (names.size() > 1) {
            return UsageError(options, "--to dfg reads no INPUT: it takes OUTPUT alone, not \"" +
                                           names[0] + "\" too");
        }
        options.output = names[0];
        return options;
    }
    // The count checks go from fewest names up: none, one, then more than two.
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
    // A lighting job needs {face} in OUTPUT when --face-names is given, and returns without taking
    // a format or consulting the rule book.
    if (lighting) {
        if (given.find(" --face-names ") != std::string::npos && !NamesFaceFiles(options.output)) {
            return UsageError(options,
                              "--face-names names a lighting cube's face files: it "
                              "needs {face} in OUTPUT");
        }
        return options;
    }
    if (options.tiles.asked) {
        return TileDefaultsTaken(options, given, format_given);
    }
    // A .y4m name on either side switches to the frame stream even without --format y4m.
    if (!options.frames.asked && (NamesY4m(options.input) || NamesY4m(options.output))) {
        options.frames.asked = true;
    }
    // OUTPUT's extension picks the format only when neither --format nor the frame stream chose
    // one.
    if (!format_given && !options.frames.asked) {
        TakeFormatOfName(options.output, options);
    }
    // The PNG check covers a format taken from OUTPUT's extension, as in "pano.jpg", since
    // --format itself was already refused with --exact.
    if (options.exact && options.format != &kPngCodec) {
        return UsageError(options, "--exact writes cube2latlon's PNG; OUTPUT names another kind");
    }
    // The rule book sees the options after every default and format choice, then a panorama's
    // height is zeroed.
    const std::string mistake = RuleMistake(options, given);
    if (!mistake.empty()) {
        return UsageError(options, mistake);
    }
    return PanoramaHeightTaken(options);
}

// Only the conversion's settings are copied; the batch inputs, lighting and tile options stay
// behind, and the display names and stream hooks are filled by the caller.
ConversionJob JobSettingsOf(const ConvertOptions& options) {
    ConversionJob job;
    job.input = options.input;
    job.output.file = options.output;
    job.from = options.from;
    job.to = options.to;
    job.geometry = options.geometry;
    job.sampling = options.sampling;
    job.input_frame = options.input_frame;
    job.output_frame = options.output_frame;
    job.width = options.width;
    job.face_size = options.face_size;
    job.jobs = options.jobs;
    job.frames = options.frames;
    // The format settings are grouped in the order the aggregate declares them: codec, depth,
    // alpha, compression, quality, metadata.
    job.format = {options.format,      options.depth,   options.keep_alpha,
                  options.compression, options.quality, options.metadata};
    return job;
}

// An unset viewer becomes the first of TileViewers, and the face size, format and quality from the
// options replace the request's own.
TileRequest TileRequestOf(const ConvertOptions& options) {
    TileRequest request = options.tiles.request;
    if (request.viewer == nullptr) {
        request.viewer = &TileViewers()[0];
    }
    request.face_size = options.face_size;
    request.format = options.format;
    request.quality = options.quality;
    return request;
}

// The input file doubles as its display name, since a tile set never reads standard input.
TileSetJob TileSetJobOf(const ConvertOptions& options) {
    TileSetJob job;
    job.input = options.input;
    job.input_name = options.input;
    job.output = options.output;
    job.from = options.from;
    job.request = TileRequestOf(options);
    job.sampling = options.sampling;
    job.jobs = options.jobs;
    job.replace = options.tiles.replace;
    return job;
}
