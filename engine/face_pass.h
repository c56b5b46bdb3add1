// The nearest way back: a panorama into a cube map in any layout (centred
// geometry, nearest, unturned), one arctangent per texel column.
#pragma once

#include "engine/cube_faces.h"
#include "engine/pixel_pass.h"
#include "image/pixmap.h"
#include "projection/centred_geometry.h"

// Fills every face texel of faces from panorama (width W >= 2, height W / 2),
// each texel taking the panorama pixel nearest to its centre's direction, the
// texel rows shared among jobs threads. 8-bit panoramas are read as packed
// colour; deep ones (PIXEL_RGBA_FLOAT, into deep faces) copied bit for bit.
void RunCubePass(const TPixmap& panorama, CubeFaces& faces, int jobs = 1);
