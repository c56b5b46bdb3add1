// The names of every projection, as the front ends (the converter's --from
// and --to, the library's ProjectionNamed, the Python module) take them: the
// panorama ("equirect", or v360's "e"), a cube-map layout ("hcross", "vcross",
// "c6x1", "c1x6", "c3x2", "faces", "auto") or a view ("flat", "fisheye",
// "dfisheye", "sg", "equisolid", "og", "cylindrical", "mercator", "hequirect",
// "eac", and the longer words view_projections.h lists).
#pragma once

#include <optional>
#include <string_view>

#include "projection/cube_layouts.h"
#include "projection/view_projections.h"

struct NamedProjection {
    enum Kind { kPanorama, kCubeMap, kView };
    Kind kind = kPanorama;
    std::optional<CubeLayout> layout;  // of a cube map; none: auto
    ViewProjection view = ViewProjection::kFlat;
};

// The projection name stands for, or nothing.
std::optional<NamedProjection> ParseProjectionName(std::string_view name);
