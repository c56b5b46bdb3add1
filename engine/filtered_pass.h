// The converter's sampling passes beyond the nearest texel: filters that read
// across face edges, N x N samples per output pixel averaged in linear light,
// and a turned view, in both directions (cube map into panorama, and with --to
// panorama into cube map), over rows shared among threads. With nearest, one
// sample and no turn they give the bytes of the centred nearest passes.
#pragma once

#include "engine/cube_faces.h"
#include "engine/parallel_pass.h"
#include "image/pixmap.h"
#include "projection/view_projections.h"
#include "sampling/sampling_options.h"

// Fills panorama (format 4, width W >= 2, height W / 2) from faces (face size >= 1)
// with jobs threads (at least 1); with save_beside, its save takes the rows as
// they are made (engine/parallel_pass.h).
void RunFilteredPanoramaPass(const CubeFaces& faces, const SamplingOptions& sampling,
                             TPixmap& panorama, int jobs, SaveBesidePass* save_beside = nullptr);

// Fills a deep panorama (PIXEL_RGBA_FLOAT, width W >= 2, height W / 2) from
// deep faces in any layout (PIXEL_RGBA_FLOAT, face size >= 1), in the faces'
// encoding: linear says their colour is linear light (else sRGB-encoded, decoded
// only to average samples); premultiply filters colour times alpha (for output
// that keeps alpha, so a transparent texel leaves no dark fringe).
void RunFilteredDeepPass(const CubeFaces& faces, const SamplingOptions& sampling, bool linear,
                         bool premultiply, TPixmap& panorama, int jobs);

// Fills every texel of faces (format 4) from panorama (width W >= 2, height W / 2).
void RunFilteredCubePass(const TPixmap& panorama, const SamplingOptions& sampling, CubeFaces& faces,
                         int jobs);

// The same from a deep panorama (PIXEL_RGBA_FLOAT) into deep faces
// (PIXEL_RGBA_FLOAT), linear and premultiply as for RunFilteredDeepPass.
void RunFilteredDeepCubePass(const TPixmap& panorama, const SamplingOptions& sampling, bool linear,
                             bool premultiply, CubeFaces& faces, int jobs);

// Fills view (PIXEL_RGB888, or with deep PIXEL_RGBA_FLOAT, frame's size) in
// frame's projection from faces (face size >= 1) or from a panorama (width
// W >= 2, height W / 2) of the same kind; linear and premultiply as above.
// Pixels that see nothing are transparent black.
void RunFilteredViewPass(const CubeFaces& faces, const ViewFrame& frame,
                         const SamplingOptions& sampling, bool deep, bool linear, bool premultiply,
                         TPixmap& view, int jobs);
void RunFilteredViewPassFromPanorama(const TPixmap& panorama, const ViewFrame& frame,
                                     const SamplingOptions& sampling, bool deep, bool linear,
                                     bool premultiply, TPixmap& view, int jobs);
