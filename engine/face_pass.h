// The pixel passes through the face model: a cube map in any layout into a
// panorama (exact or centred geometry), and a panorama into a cube map (centred
// geometry, nearest). With the exact geometry the forward pass reads, for every
// panorama pixel, the face texel the cross sampler names, so any layout gives the
// bytes the cross pass gives for the same face pixels; a cross goes to the cross
// pass itself.
#pragma once

#include "engine/cube_faces.h"
#include "engine/pixel_pass.h"
#include "image/pixmap.h"
#include "projection/centred_geometry.h"

// Fills panorama (format 4, width W, height W / 2) from faces. Returns false when
// stop_requested said stop, true when every pixel was written; stop_requested may be null.
bool RunFacePixelPass(const CubeFaces& faces, PanoramaGeometry geometry, TPixmap& panorama,
                      StopTest stop_requested);

// The same without a stop test, its rows shared among jobs threads (at least 1):
// the bytes are the same for any number.
void RunSharedFacePixelPass(const CubeFaces& faces, PanoramaGeometry geometry, TPixmap& panorama,
                            int jobs);

// Fills every face texel of faces from panorama (width W >= 2, height W / 2),
// each texel taking the panorama pixel nearest to its centre's direction, the
// texel rows shared among jobs threads. 8-bit panoramas are read as packed
// colour; deep ones (PIXEL_RGBA_FLOAT, into deep faces) copied bit for bit.
void RunCubePass(const TPixmap& panorama, CubeFaces& faces, int jobs = 1);
