// The converter's words for a web viewer's tile set: --to tiles and the
// options only it takes (--viewer, --viewer-base, --force; its sizes are
// numbers of the rule book, read with the others), what goes with it, and the
// help paragraph. convert_options.cpp asks these at its places, as it asks
// lighting_options.h.
#pragma once

#include <string>

#include "engine/tile_plan.h"

// What --to tiles asks beyond the conversion's own options.
struct TileOptions {
    bool asked = false;    // --to tiles
    TileRequest request;   // --viewer, --tile-size, --fallback-size, --viewer-base
    bool replace = false;  // --force: an OUTDIR that holds anything is replaced
};

// --to's value when it names a tile set: true, and asked set.
bool ParseTileProduct(const std::string& text, TileOptions& tiles);
// The tile set's options with a text value (--viewer, --viewer-base).
bool IsTileOption(const std::string& name);
// One such option's value; false with error set.
bool ParseTileValue(const std::string& name, const std::string& value, TileOptions& tiles,
                    std::string& error);
// given: " --name " for every option met. What does not go with --to tiles
// (or a tile option without it), in one line; "" when all goes.
std::string TileMistake(const TileOptions& tiles, const std::string& given, bool batch, bool exact);

// The paragraph of --help on tile sets.
std::string TileHelpText();
