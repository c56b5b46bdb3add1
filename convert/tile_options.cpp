// Reading --to tiles' command line: INPUT, OUTDIR and the options of a tile
// set; numbers are plain decimal digits.
#include "convert/tile_options.h"

#include <optional>
#include <string>
#include <vector>

#include "image/codec_registry.h"
#include "sampling/sampling_options.h"

namespace {

// The largest tile and face sizes asked for.
constexpr int kMaxTileSize = 8192;
constexpr int kMaxTileFaceSize = 65536;

std::optional<int> Number(const std::string& text, int low, int high) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int value = std::stoi(text);
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

bool IsToTiles(const std::string& arg, const std::string* next) {
    return arg == "--to=tiles" || (arg == "--to" && next != nullptr && *next == "tiles");
}

// One option's value into options.job, or the line why not.
std::string TakeValue(const std::string& name, const std::string& value, TileOptions& options) {
    TileRequest& request = options.job.request;
    const auto number = [&](int low, int high, int& into) -> std::string {
        const std::optional<int> parsed = Number(value, low, high);
        if (!parsed) {
            return name + " needs a number from " + std::to_string(low) + " to " +
                   std::to_string(high) + ", not \"" + value + "\"";
        }
        into = *parsed;
        return "";
    };
    if (name == "--viewer") {
        request.viewer = TileViewerNamed(value);
        return request.viewer != nullptr
                   ? ""
                   : "--viewer needs " + TileViewerNames() + ", not \"" + value + "\"";
    }
    if (name == "--tile-size") {
        return number(16, kMaxTileSize, request.tile_size);
    }
    if (name == "--face-size") {
        return number(1, kMaxTileFaceSize, request.face_size);
    }
    if (name == "--fallback-size") {
        return number(16, kMaxTileSize, request.fallback_size);
    }
    if (name == "--quality") {
        return number(1, 100, request.quality);
    }
    if (name == "--jobs") {
        return number(1, 1024, options.job.jobs);
    }
    if (name == "--format") {
        const TImageCodec* codec = FindCodecByName(value);
        if (codec == nullptr) {
            codec = FindCodecByExtension(value);
        }
        if (codec == nullptr ||
            (codec->name != "jpeg" && codec->name != "webp" && codec->name != "png")) {
            return "--format of tiles needs jpeg, webp or png, not \"" + value + "\"";
        }
        request.format = codec;
        return "";
    }
    if (name == "--filter") {
        const std::optional<SampleFilter> filter = SampleFilterNamed(value);
        if (!filter) {
            return "--filter needs nearest, bilinear, bicubic or lanczos3, not \"" + value + "\"";
        }
        options.job.sampling.filter = *filter;
        return "";
    }
    if (name == "--from") {
        if (value == "auto") {
            options.job.from = JobProjection::Auto();
        } else if (value == "equirect" || value == "e") {
            options.job.from = JobProjection::Panorama();
        } else if (const std::optional<CubeLayout> layout = CubeLayoutNamed(value)) {
            options.job.from = JobProjection::CubeMap(layout);
        } else {
            return "--from of tiles needs auto, equirect or a cube layout, not \"" + value + "\"";
        }
        return "";
    }
    if (name == "--viewer-base") {
        request.script_base = value.empty() || value.ends_with("/") ? value : value + "/";
        return "";
    }
    return "unknown option \"" + name + "\" with --to tiles";
}

}  // namespace

TileOptions ParseTileOptions(int argc, const char* const* argv) {
    TileOptions options;
    for (int i = 0; i < argc && !options.asked; ++i) {
        const std::string next = i + 1 < argc ? argv[i + 1] : "";
        options.asked = IsToTiles(argv[i], i + 1 < argc ? &next : nullptr);
    }
    if (!options.asked) {
        return options;
    }
    options.job.request.viewer = &TileViewers()[0];
    options.job.sampling.filter = SampleFilter::kBicubic;
    options.job.jobs = 0;
    std::vector<std::string> names;
    std::vector<std::string> given;
    bool options_ended = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options_ended || arg.size() < 2 || arg[0] != '-') {
            names.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        }
        if (arg == "--force") {
            options.job.replace = true;
            continue;
        }
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            options.error = name + " needs a value";
            return options;
        }
        if (name == "--to") {
            continue;
        }
        for (const std::string& earlier : given) {
            if (earlier == name) {
                options.error = name + " is given twice; give it once";
                return options;
            }
        }
        given.push_back(name);
        options.error = TakeValue(name, value, options);
        if (!options.error.empty()) {
            return options;
        }
    }
    if (names.size() != 2) {
        options.error = names.size() < 2 ? "--to tiles needs INPUT and OUTDIR"
                                         : "unexpected argument \"" + names[2] + "\"";
        return options;
    }
    options.job.input = names[0];
    options.job.input_name = names[0];
    options.job.output = names[1];
    if (options.job.input == "-" || options.job.output == "-") {
        options.error = "--to tiles reads a file and writes a folder, not a standard stream";
    }
    return options;
}

std::string TileHelpText() {
    return "Web tile sets: cube2latlon-convert --to tiles INPUT OUTDIR [options] makes a\n"
           "multi-resolution set of cube-face tiles from a panorama or cube map for a web\n"
           "viewer, each level made from the sphere (filtered across face edges), with the\n"
           "viewer's files and an index.html that shows it.\n"
           "  --viewer V         " +
           TileViewerNames() +
           " (default pannellum)\n"
           "  --tile-size N      tile edge in texels (default 512)\n"
           "  --face-size N      the finest level's face; default INPUT's detail (a\n"
           "                     panorama's width / pi) rounded so every level fits the\n"
           "                     viewer (Marzipano, psv: whole tiles at every level)\n"
           "  --fallback-size N  pannellum's and psv's fallback faces (default 1024)\n"
           "  --format F         jpeg (default), webp or png; --quality N (default 75)\n"
           "  --viewer-base URL  where index.html loads the viewer's scripts from\n"
           "                     (default a public CDN; krpano's own path)\n"
           "  --force            replace an OUTDIR that exists and is not empty\n"
           "  --from (auto, equirect or a layout), --filter and --jobs as above. OUTDIR appears "
           "whole: it is\n"
           "  written beside its place and renamed in once complete.\n";
}
