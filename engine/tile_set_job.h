// TileSetJob: a web viewer's multi-resolution tile set made from one
// panorama or cube map, told without any command line. RunTileSetJob reads
// the source once, plans the levels for the viewer (engine/tile_plan.h), makes
// each level's faces from the sphere with the general pass (the filter widened
// by each texel's footprint, across face edges, on every core; a coarse level
// reads a panorama's halvings, each the mean of four pixels), cuts and
// encodes the tiles on every core, adds the fallback faces, the preview strip
// and the viewer's files, and puts the folder in place only when whole
// (image/tile_folder.h).
#pragma once

#include <string>

#include "engine/conversion_job.h"
#include "engine/tile_plan.h"

struct TileSetJob {
    std::string input;       // a file, or a name holding {face} for six face files
    std::string input_name;  // what messages call it
    std::string output;      // the set's folder
    JobProjection from = JobProjection::Auto();
    TileRequest request;
    SamplingOptions sampling;  // the filter; a turn of the panorama
    int jobs = 1;
    // An output that is a folder holding anything (or a file) is replaced;
    // otherwise it is refused before the source is read.
    bool replace = false;
};

// Makes job's tile set. plan, when given, gets the levels planned. The events'
// pass counts the texel rows of every level's six faces; warn hears of a
// source read all the same.
Status RunTileSetJob(const TileSetJob& job, const JobEvents& events, TilePlan* plan = nullptr);
