// The tile set's words on the command line: --to tiles, --viewer,
// --viewer-base and --force, and what does not go with them.
#include "convert/tile_options.h"

namespace {

// Only the options that take a text value belong here. --force is a flag, and the sizes are read
// by the rule book.
constexpr const char* kTileOptions[] = {"--viewer", "--viewer-base"};

// The options a tile set takes nowhere (its rule-book numbers, --width and
// the like, are refused by the rule book in the same words).
constexpr const char* kNotWithTiles[] = {"--face-names", "--metadata"};

// The tile set's own options, flags and numbers among them, for the
// refusal of one given without --to tiles.
constexpr const char* kOnlyWithTiles[] = {"--viewer", "--viewer-base", "--force"};

// given holds each name with a space on both sides, so searching for " name " keeps "--viewer"
// from matching inside " --viewer-base ".
bool Has(const std::string& given, const char* name) {
    return given.find(std::string(" ") + name + " ") != std::string::npos;
}

}  // namespace

bool ParseTileProduct(const std::string& text, TileOptions& tiles) {
    // Any other text clears asked, so a later --to overrides an earlier --to tiles.
    tiles.asked = text == "tiles";
    return tiles.asked;
}

bool IsTileOption(const std::string& name) {
    for (const char* option : kTileOptions) {
        if (name == option) {
            return true;
        }
    }
    return false;
}

bool ParseTileValue(const std::string& name, const std::string& value, TileOptions& tiles,
                    std::string& error) {
    if (name == "--viewer") {
        // An unknown viewer name gives null. The error then lists the accepted names and quotes
        // the value given.
        tiles.request.viewer = TileViewerNamed(value);
        if (tiles.request.viewer == nullptr) {
            error = "--viewer needs " + TileViewerNames() + ", not \"" + value + "\"";
            return false;
        }
        return true;
    }
    // Any other name reaching here is stored as --viewer-base, as IsTileOption admits only these
    // two. The value is kept as it is.
    tiles.request.script_base = value;
    return true;
}

std::string TileMistake(const TileOptions& tiles, const std::string& given, bool batch,
                        bool exact) {
    // Without --to tiles, the first tile-only option found in kOnlyWithTiles' order is reported.
    // For example, with " --force --viewer " given, --viewer is named because it comes first in
    // the list.
    if (!tiles.asked) {
        for (const char* option : kOnlyWithTiles) {
            if (Has(given, option)) {
                return std::string(option) + " applies to --to tiles only";
            }
        }
        return "";
    }
    // Batch is checked first, then --exact, then the options a tile set never takes; only the
    // first mistake found is returned.
    if (batch) {
        return "--to tiles makes one folder from one INPUT; it takes no --out-dir";
    }
    if (exact) {
        return "--to tiles does not go with --exact";
    }
    for (const char* option : kNotWithTiles) {
        if (Has(given, option)) {
            return std::string(option) + " does not apply to --to tiles";
        }
    }
    return "";
}

std::string TileHelpText() {
    // The defaults shown in the help are taken from a default TileRequest, so the help follows its
    // initial values.
    const TileRequest defaults;
    return "Web tile sets: cube2latlon-convert --to tiles INPUT OUTDIR [options] makes a\n"
           "multi-resolution set of cube-face tiles from a panorama or cube map for a web\n"
           "viewer, each level made from the sphere (filtered across face edges), with the\n"
           "viewer's files and an index.html that shows it.\n"
           "  --viewer V         " +
           TileViewerNames() +
           " (default pannellum)\n"
           "  --tile-size N      tile edge in texels, " +
           std::to_string(kMinTileSize) + " to " + std::to_string(kMaxTileSize) + " (default " +
           std::to_string(defaults.tile_size) +
           ")\n"
           "  --face-size N      the finest level's face, up to " +
           std::to_string(kMaxTileFaceSize) +
           "; default INPUT's\n"
           "                     detail (a panorama's width / pi) rounded so every level\n"
           "                     fits the viewer (Marzipano, psv: whole tiles at every\n"
           "                     level)\n"
           "  --fallback-size N  pannellum's and psv's fallback faces (default " +
           std::to_string(defaults.fallback_size) +
           ")\n"
           "  --format F         " +
           TileFormatNames() + " (default jpeg); --quality N (default " +
           std::to_string(defaults.quality) +
           ")\n"
           "  --viewer-base URL  where index.html loads the viewer's scripts from\n"
           "                     (default a public CDN; krpano's own path)\n"
           "  --force            replace an OUTDIR that exists and is not empty\n"
           "  --from (auto, equirect or a layout), --layout, --filter, the turn and --jobs\n"
           "  as above. OUTDIR appears whole: it is written beside its place and renamed\n"
           "  in once complete.\n";
}
