// The names of every projection, one table for every front end (the
// converter's --from and --to, the library's ProjectionNamed and
// ProjectionNames, the Python module, the bash completion): the cube-map
// layouts ("hcross", "vcross", "c6x1", "c1x6", "c3x2", "faces"), a cube map
// by its shape ("auto", "cube"), the views (each row of the table of views,
// its own name and its other words) and the panorama ("equirect", v360's "e").
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "projection/cube_layouts.h"
#include "projection/view_projections.h"

struct NamedProjection {
    enum Kind { kPanorama, kCubeMap, kView };
    Kind kind = kPanorama;
    std::optional<CubeLayout> layout;  // of a cube map; none: by its shape
    ViewProjection view = ViewProjection::kFlat;
};

struct ProjectionNameRow {
    std::string name;
    NamedProjection projection;
    bool own;          // the projection's own name, not another word for it ("e", "he")
    bool source_only;  // names a source alone: a cube map by its shape
};

// Every name, in the order lists give them: the layouts, auto and cube, the
// views (in the table's order, their other words after them all), equirect, e.
std::span<const ProjectionNameRow> ProjectionNameTable();

// The projection name stands for, or nothing.
std::optional<NamedProjection> ParseProjectionName(std::string_view name);

// The views' own names, "flat, fisheye, ..., eac", for refusals and help.
std::string ViewNameList();

// The views as the help and the docs list them, from their rows: each own
// name with its few words and its other names, "flat (a perspective view;
// also rectilinear, gnomonic), fisheye (equidistant), ... or tsp (...)".
std::string ViewDescriptionList();
