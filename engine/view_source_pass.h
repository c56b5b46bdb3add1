// The passes that read a view image (flat, fisheye, dfisheye, sg, equisolid,
// og, cylindrical, mercator, hequirect, eac) into a panorama, another view or
// a cube map, through the general pass: filters, supersampling and turns as
// everywhere, 8-bit or deep. Output pixels that see nothing of the source are
// transparent black.
#pragma once

#include "engine/cube_faces.h"
#include "image/pixmap.h"
#include "projection/view_projections.h"
#include "sampling/sampling_options.h"

// What the source is: its pixels (PIXEL_RGB888 or, deep, PIXEL_RGBA_FLOAT in
// the encoding linear says) and its frame (of the pixels' size); premultiply
// filters colour times alpha (for output that keeps alpha).
struct ViewSource {
    const TPixmap& pixels;
    ViewFrame frame;
    bool deep = false;
    bool linear = false;
    bool premultiply = false;
};

// Into a panorama (width W >= 2, height W / 2, of the source's kind).
void RunPanoramaFromViewPass(const ViewSource& source, const SamplingOptions& sampling,
                             TPixmap& panorama, int jobs);
// Into a view (frame's size, of the source's kind).
void RunViewFromViewPass(const ViewSource& source, const ViewFrame& frame,
                         const SamplingOptions& sampling, TPixmap& view, int jobs);
// Into every texel of faces (of the source's kind).
void RunCubeFromViewPass(const ViewSource& source, const SamplingOptions& sampling,
                         CubeFaces& faces, int jobs);
