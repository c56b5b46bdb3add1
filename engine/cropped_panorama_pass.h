// The passes that read a cropped panorama (an image holding part of a larger
// equirectangular panorama) as the partial panorama it is: into a cube map,
// filtered through the general pass or by the nearest pixel of each texel's
// centre, or into a view. Each gives the bytes the same pass gives from the
// full panorama with transparent black outside the image, at the cost of the
// image's pixels: the full panorama is never made (sampling/cropped_panorama_reads.h).
#pragma once

#include "engine/cube_faces.h"
#include "image/pixmap.h"
#include "projection/view_projections.h"
#include "sampling/cropped_panorama_reads.h"
#include "sampling/sampling_options.h"

// The source: its pixels (8-bit, or deep PIXEL_RGBA_FLOAT in the encoding
// linear says), where they lie, and whether filters take colour times alpha.
struct CroppedPanoramaSource {
    const TPixmap& pixels;
    PanoramaCrop crop;
    bool deep = false;
    bool linear = false;
    bool premultiply = false;
};

// Into every texel of faces, filtered as the general pass filters a panorama.
void RunCubeFromCroppedPanoramaPass(const CroppedPanoramaSource& source,
                                    const SamplingOptions& sampling, CubeFaces& faces, int jobs);
// Into every texel of faces, each the pixel nearest its centre, as RunCubePass.
void RunNearestCubeFromCroppedPanoramaPass(const CroppedPanoramaSource& source, CubeFaces& faces,
                                           int jobs);
// Into a view of frame (its size, of the source's kind).
void RunViewFromCroppedPanoramaPass(const CroppedPanoramaSource& source, const ViewFrame& frame,
                                    const SamplingOptions& sampling, TPixmap& view, int jobs);
