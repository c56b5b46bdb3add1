// The command line of cube2latlon-convert --to tiles: a web viewer's tile set
// from a panorama or cube map, read from argv into the engine's job. Plain
// code, so it is checked without a process.
#pragma once

#include <string>

#include "engine/tile_set_job.h"

struct TileOptions {
    bool asked = false;  // the arguments ask for --to tiles
    bool help = false;   // --help among them
    std::string error;   // a usage mistake, one line without the program name
    TileSetJob job;      // input, output and the request; jobs 0: every core
};

// Reads the arguments after the program name when they hold --to tiles
// (asked is false otherwise, and nothing else is read).
TileOptions ParseTileOptions(int argc, const char* const* argv);

// The usage lines and options of --to tiles, for --help.
std::string TileHelpText();
