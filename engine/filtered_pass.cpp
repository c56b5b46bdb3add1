// The filtered passes, both ways and at both depths, as pairs for the general
// pass: the source grown by its borders, the output's projection, and the
// average of a pixel's samples (8-bit, rounded, or deep, floats in the
// source's encoding). Into a panorama the angles are those of the centred
// geometry, so nearest gives its bytes; where the output is coarser than the
// source's own spacing the filters widen with each pixel's footprint.
#include "engine/filtered_pass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/general_pass.h"
#include "engine/parallel_pass.h"
#include "engine/pixel_averages.h"
#include "image/deep_image.h"
#include "image/pixel_format.h"
#include "projection/cross_sampler.h"
#include "projection/view_rotation.h"
#include "sampling/filtered_reads.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The own spacing of an input's texels, in radians: a cube map's at a face's
// centre, a panorama's on its equator.
double CubeTexelAngle(int s) { return 2.0 / s; }
// A 4096-wide panorama gives 2π/4096 ≈ 0.00153 rad per pixel on its equator.
double PanoramaTexelAngle(int width) { return 2 * kPi / width; }

// A view from a grown cube, filtered through average.
template <class Texel, class Average>
void ViewFromCube(const PaddedCube<Texel>& cube, double max_scale, const ViewOutput& output,
                  const SamplingOptions& sampling, const Average& average, int jobs) {
    RunGeneralPass(output, CubeInput<Texel>{cube, max_scale}, sampling, average, jobs);
}

}  // namespace

void RunFilteredViewPass(const CubeFaces& faces, const ViewFrame& frame,
                         const SamplingOptions& sampling, bool deep, bool linear, bool premultiply,
                         TPixmap& view, int jobs) {
    const int s = faces.face_size;
    // A supersample of 4 averages 16 samples per output pixel.
    const int n2 = sampling.supersample * sampling.supersample;
    // The view's bytes per pixel follow the depth, so the output writes either packed bytes or
    // four floats per pixel.
    const ViewOutput output(view, deep ? DeepAverage::kBytes : PixelAverage::kBytes, frame,
                            sampling);
    // The view uses the sampling as asked; only the widening compares its sample angle with the
    // cube's own spacing.
    const double max_scale =
        WidestStretch(sampling.filter, output.SampleAngle(), CubeTexelAngle(s));
    const int border = WideBorder(sampling.filter, max_scale);
    if (!deep) {
        // 8-bit faces are read through ReadFaceTexel, so any layout and format is grown the same
        // way.
        const PaddedCube<TexelBytes> cube = GrowCubeInStrips<TexelBytes>(
            s, border, jobs,
            [&](CubeFace face, int u, int v) { return BytesOf(ReadFaceTexel(faces, face, u, v)); });
        ViewFromCube(cube, max_scale, output, sampling, PixelAverage(n2), jobs);
        return;
    }
    // Deep face addresses are worked out once, so each texel read below is pointer arithmetic
    // rather than a layout lookup.
    std::vector<FaceAddress> addresses;
    for (const CubeFace face : kCubeFaces) {
        addresses.push_back(AddressOfFace(faces, face));
    }
    const PaddedCube<TexelFloats> cube =
        GrowCubeInStrips<TexelFloats>(s, border, jobs, [&](CubeFace face, int u, int v) {
            const FaceAddress& address = addresses[static_cast<size_t>(face)];
            // Floats are premultiplied here when asked, which matches the DeepAverage built with
            // the same flag.
            return FloatTexelOf(address.origin + u * address.step_u + v * address.step_v,
                                premultiply);
        });
    ViewFromCube(cube, max_scale, output, sampling, DeepAverage(n2, linear, premultiply), jobs);
}

void RunFilteredViewPassFromPanorama(const TPixmap& panorama, const ViewFrame& frame,
                                     const SamplingOptions& sampling, bool deep, bool linear,
                                     bool premultiply, TPixmap& view, int jobs) {
    const int width = panorama.width;
    const int n2 = sampling.supersample * sampling.supersample;
    const ViewOutput output(view, deep ? DeepAverage::kBytes : PixelAverage::kBytes, frame,
                            sampling);
    const double max_scale =
        WidestStretch(sampling.filter, output.SampleAngle(), PanoramaTexelAngle(width));
    const int border = WideBorder(sampling.filter, max_scale);
    if (!deep) {
        const PaddedPanorama<TexelBytes> source(
            width, panorama.height, border, [&](int sample, int row) {
                // Border samples beyond either edge are brought back into the image's width by
                // PanoramaColumn before the read.
                return BytesOf(ReadPixel(panorama, PanoramaColumn(sample, width), row));
            });
        RunGeneralPass(output, PanoramaInput<TexelBytes>{source, max_scale}, sampling,
                       PixelAverage(n2), jobs);
        return;
    }
    const PaddedPanorama<TexelFloats> source(
        width, panorama.height, border, [&](int sample, int row) {
            return FloatTexelOf(PixelPtr(panorama, PanoramaColumn(sample, width), row),
                                premultiply);
        });
    RunGeneralPass(output, PanoramaInput<TexelFloats>{source, max_scale}, sampling,
                   DeepAverage(n2, linear, premultiply), jobs);
}

void RunFilteredPanoramaPass(const CubeFaces& faces, const SamplingOptions& asked,
                             TPixmap& panorama, int jobs, SaveBesidePass* save_beside) {
    const int s = faces.face_size;
    // Output and input spacings are passed in that order: the panorama's, then the cube's.
    const SamplingOptions sampling =
        SamplingBetweenWholeImages(asked, PanoramaTexelAngle(panorama.width), CubeTexelAngle(s));
    // This pass is 8-bit only; deep panoramas go through RunFilteredDeepPass.
    const PanoramaOutput output(panorama, PixelAverage::kBytes, sampling);
    const double max_scale =
        WidestStretch(sampling.filter, output.SampleAngle(), CubeTexelAngle(s));
    const PaddedCube<TexelBytes> cube = GrowCubeInStrips<TexelBytes>(
        s, WideBorder(sampling.filter, max_scale), jobs,
        [&](CubeFace face, int u, int v) { return BytesOf(ReadFaceTexel(faces, face, u, v)); });
    RunGeneralPass(output, CubeInput<TexelBytes>{cube, max_scale}, sampling,
                   PixelAverage(sampling.supersample * sampling.supersample), jobs, save_beside);
}

void RunFilteredDeepPass(const CubeFaces& faces, const SamplingOptions& asked, bool linear,
                         bool premultiply, TPixmap& panorama, int jobs) {
    const int s = faces.face_size;
    const SamplingOptions sampling =
        SamplingBetweenWholeImages(asked, PanoramaTexelAngle(panorama.width), CubeTexelAngle(s));
    std::vector<FaceAddress> addresses;
    for (const CubeFace face : kCubeFaces) {
        addresses.push_back(AddressOfFace(faces, face));
    }
    const PanoramaOutput output(panorama, DeepAverage::kBytes, sampling);
    const double max_scale =
        WidestStretch(sampling.filter, output.SampleAngle(), CubeTexelAngle(s));
    // The border depends on max_scale, so the cube can only be grown after the output's sample
    // angle is known.
    const PaddedCube<TexelFloats> cube = GrowCubeInStrips<TexelFloats>(
        s, WideBorder(sampling.filter, max_scale), jobs, [&](CubeFace face, int u, int v) {
            const FaceAddress& address = addresses[static_cast<size_t>(face)];
            return FloatTexelOf(address.origin + u * address.step_u + v * address.step_v,
                                premultiply);
        });
    // linear and premultiply go to the average so the floats are averaged in the source's
    // encoding.
    RunGeneralPass(output, CubeInput<TexelFloats>{cube, max_scale}, sampling,
                   DeepAverage(sampling.supersample * sampling.supersample, linear, premultiply),
                   jobs);
}

void RunFilteredCubePass(const TPixmap& panorama, const SamplingOptions& asked, CubeFaces& faces,
                         int jobs) {
    const int width = panorama.width;
    // In the cube direction the spacings swap roles: the cube's is the output's and the panorama's
    // the input's.
    const SamplingOptions sampling = SamplingBetweenWholeImages(
        asked, CubeTexelAngle(faces.face_size), PanoramaTexelAngle(width));
    const CubeOutput output(faces, sampling);
    const double max_scale =
        WidestStretch(sampling.filter, output.SampleAngle(), PanoramaTexelAngle(width));
    // The grown panorama wraps horizontally through PanoramaColumn; rows are read as given.
    const PaddedPanorama<TexelBytes> source(
        width, panorama.height, WideBorder(sampling.filter, max_scale), [&](int sample, int row) {
            return BytesOf(ReadPixel(panorama, PanoramaColumn(sample, width), row));
        });
    RunGeneralPass(output, PanoramaInput<TexelBytes>{source, max_scale}, sampling,
                   PixelAverage(sampling.supersample * sampling.supersample), jobs);
}

void RunFilteredDeepCubePass(const TPixmap& panorama, const SamplingOptions& asked, bool linear,
                             bool premultiply, CubeFaces& faces, int jobs) {
    const int width = panorama.width;
    const SamplingOptions sampling = SamplingBetweenWholeImages(
        asked, CubeTexelAngle(faces.face_size), PanoramaTexelAngle(width));
    const CubeOutput output(faces, sampling);
    const double max_scale =
        WidestStretch(sampling.filter, output.SampleAngle(), PanoramaTexelAngle(width));
    const PaddedPanorama<TexelFloats> source(
        width, panorama.height, WideBorder(sampling.filter, max_scale), [&](int sample, int row) {
            return FloatTexelOf(PixelPtr(panorama, PanoramaColumn(sample, width), row),
                                premultiply);
        });
    // The deep cube pass mirrors RunFilteredCubePass, with floats read straight from memory and
    // averaged as DeepAverage.
    RunGeneralPass(output, PanoramaInput<TexelFloats>{source, max_scale}, sampling,
                   DeepAverage(sampling.supersample * sampling.supersample, linear, premultiply),
                   jobs);
}
