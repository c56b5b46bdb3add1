// cube2latlon-convert --to tiles: the tile set the command line asks for,
// made by the engine, its refusal said in one line.
#pragma once

#include "convert/tile_options.h"

// Runs options (asked, without a usage error); the exit status.
int RunTileCommand(const TileOptions& options);
