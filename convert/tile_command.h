// cube2latlon-convert --to tiles: the tile set the command line asks for,
// made by the engine, its refusal said in one line.
#pragma once

#include "engine/tile_set_job.h"

// Runs job (jobs 0: every core); with print_time says its milliseconds. The
// exit status.
int RunTileCommand(TileSetJob job, bool print_time);
