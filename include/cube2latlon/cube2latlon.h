// The public interface of cube2latlon's engine, everything in one include:
// images at every depth, their reading and writing, projections, the
// conversions between them and web viewers' tile sets. Link
// cube2latlon::cube2latlon (find_package(cube2latlon CONFIG REQUIRED)). No
// call raises an exception: every failure is a Status.
#pragma once

#include "cube2latlon/convert.h"
#include "cube2latlon/image.h"
#include "cube2latlon/image_io.h"
#include "cube2latlon/projection.h"
#include "cube2latlon/status.h"
#include "cube2latlon/tiles.h"

namespace cube2latlon {

// The library's version, "major.minor.patch".
const char* Version();

}  // namespace cube2latlon
