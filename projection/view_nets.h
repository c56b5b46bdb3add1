// The views that lay the sphere out as a net of flat pieces, as ffmpeg's v360
// lays them: barrel (Facebook's: a panorama band and the two caps), its split
// form, the tetrahedron, the octahedron and the truncated square pyramid. Each
// is a pair of functions for its row in the table of views (view_table.cpp).
#pragma once

#include <optional>

#include "projection/view_row.h"

namespace view_nets {

std::optional<ViewDirection> BarrelDirection(const ViewShape& shape, double x, double y);
std::optional<ViewPoint> BarrelPoint(const ViewShape& shape, const ViewDirection& d);

std::optional<ViewDirection> BarrelSplitDirection(const ViewShape& shape, double x, double y);
std::optional<ViewPoint> BarrelSplitPoint(const ViewShape& shape, const ViewDirection& d);

std::optional<ViewDirection> TetrahedronDirection(const ViewShape& shape, double x, double y);
std::optional<ViewPoint> TetrahedronPoint(const ViewShape& shape, const ViewDirection& d);

std::optional<ViewDirection> OctahedronDirection(const ViewShape& shape, double x, double y);
std::optional<ViewPoint> OctahedronPoint(const ViewShape& shape, const ViewDirection& d);

std::optional<ViewDirection> PyramidDirection(const ViewShape& shape, double x, double y);
std::optional<ViewPoint> PyramidPoint(const ViewShape& shape, const ViewDirection& d);

}  // namespace view_nets
