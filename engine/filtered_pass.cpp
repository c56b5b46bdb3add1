// The filtered passes, both ways and at both depths, as pairs for the general
// pass: the source grown by its borders, the output's projection, and the
// average of a pixel's samples (8-bit, rounded, or deep, floats in the
// source's encoding). Into a panorama the angles are those of the centred
// geometry, so nearest gives its bytes; into a panorama coarser than the faces
// the filters widen with each pixel's span on the face.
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

// The widest a filter of the forward pass is stretched (1 where no pixel
// spans enough texels to widen it), and the border the grown faces need for it.
double WidestFilterScale(const SamplingOptions& sampling, int s, int width) {
    if (sampling.filter == SampleFilter::kNearest) {
        return 1;
    }
    return std::min(FilterStretch(MostSpanOnFace(s, width, sampling.supersample)),
                    static_cast<double>(kMaxFilterScale));
}

int CubeBorderFor(const SamplingOptions& sampling, int s, int width) {
    const double scale = WidestFilterScale(sampling, s, width);
    if (scale <= 1) {
        return FilterReach(sampling.filter);
    }
    const int support =
        VisitFilterKernel(sampling.filter, []<class Kernel>() { return Kernel::kTaps / 2; });
    return static_cast<int>(std::ceil(support * scale)) + 1;
}

// The panorama width whose pixels span the angle a view's centre pixel does
// (the coarsest of a view's pixels), for the widest filter and the border.
int PanoramaWidthLike(const ViewFrame& frame) {
    const double cx = frame.width / 2.0;
    const double cy = frame.height / 2.0;
    const auto angle = [&](double x, double y) {
        const ViewDirection a = ViewDirectionOf(frame, cx, cy).value_or(ViewDirection{0, 0, -1});
        const ViewDirection b = ViewDirectionOf(frame, x, y).value_or(a);
        const double dot = a.x * b.x + a.y * b.y + a.z * b.z;
        const double cross =
            std::hypot(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        return std::atan2(cross, dot);
    };
    const double step = std::max(angle(cx + 1, cy), angle(cx, cy + 1));
    const double width = step > 0 ? 2 * kPi / step : 2;
    return std::max(2, static_cast<int>(std::min(width, 1e8)));
}

// A view from a grown cube, filtered through average.
template <class Texel, class Average>
void ViewFromCube(const PaddedCube<Texel>& cube, double max_scale, const ViewFrame& frame,
                  const SamplingOptions& sampling, const Average& average, TPixmap& view,
                  int jobs) {
    RunGeneralPass(ViewOutput(view, Average::kBytes, frame, sampling),
                   CubeInput<Texel>{cube, max_scale}, sampling, average, jobs);
}

}  // namespace

void RunFilteredViewPass(const CubeFaces& faces, const ViewFrame& frame,
                         const SamplingOptions& sampling, bool deep, bool linear, bool premultiply,
                         TPixmap& view, int jobs) {
    const int s = faces.face_size;
    const int like = PanoramaWidthLike(frame);
    const int border = CubeBorderFor(sampling, s, like);
    const double max_scale = WidestFilterScale(sampling, s, like);
    const int n2 = sampling.supersample * sampling.supersample;
    if (!deep) {
        const PaddedCube<TexelBytes> cube = GrowCubeInStrips<TexelBytes>(
            s, border, jobs,
            [&](CubeFace face, int u, int v) { return BytesOf(ReadFaceTexel(faces, face, u, v)); });
        ViewFromCube(cube, max_scale, frame, sampling, PixelAverage(n2), view, jobs);
        return;
    }
    std::vector<FaceAddress> addresses;
    for (const CubeFace face : kCubeFaces) {
        addresses.push_back(AddressOfFace(faces, face));
    }
    const PaddedCube<TexelFloats> cube =
        GrowCubeInStrips<TexelFloats>(s, border, jobs, [&](CubeFace face, int u, int v) {
            const FaceAddress& address = addresses[static_cast<size_t>(face)];
            return FloatTexelOf(address.origin + u * address.step_u + v * address.step_v,
                                premultiply);
        });
    ViewFromCube(cube, max_scale, frame, sampling, DeepAverage(n2, linear, premultiply), view,
                 jobs);
}

void RunFilteredViewPassFromPanorama(const TPixmap& panorama, const ViewFrame& frame,
                                     const SamplingOptions& sampling, bool deep, bool linear,
                                     bool premultiply, TPixmap& view, int jobs) {
    const int width = panorama.width;
    const int n2 = sampling.supersample * sampling.supersample;
    if (!deep) {
        const PaddedPanorama<TexelBytes> source(
            width, panorama.height, FilterReach(sampling.filter), [&](int sample, int row) {
                return BytesOf(ReadPixel(panorama, PanoramaColumn(sample, width), row));
            });
        RunGeneralPass(ViewOutput(view, PixelAverage::kBytes, frame, sampling),
                       PanoramaInput<TexelBytes>{source}, sampling, PixelAverage(n2), jobs);
        return;
    }
    const PaddedPanorama<TexelFloats> source(
        width, panorama.height, FilterReach(sampling.filter), [&](int sample, int row) {
            return FloatTexelOf(PixelPtr(panorama, PanoramaColumn(sample, width), row),
                                premultiply);
        });
    RunGeneralPass(ViewOutput(view, DeepAverage::kBytes, frame, sampling),
                   PanoramaInput<TexelFloats>{source}, sampling,
                   DeepAverage(n2, linear, premultiply), jobs);
}

void RunFilteredPanoramaPass(const CubeFaces& faces, const SamplingOptions& sampling,
                             TPixmap& panorama, int jobs, SaveBesidePass* save_beside) {
    const int s = faces.face_size;
    const PaddedCube<TexelBytes> cube = GrowCubeInStrips<TexelBytes>(
        s, CubeBorderFor(sampling, s, panorama.width), jobs,
        [&](CubeFace face, int u, int v) { return BytesOf(ReadFaceTexel(faces, face, u, v)); });
    RunGeneralPass(PanoramaOutput(panorama, PixelAverage::kBytes, sampling),
                   CubeInput<TexelBytes>{cube, WidestFilterScale(sampling, s, panorama.width)},
                   sampling, PixelAverage(sampling.supersample * sampling.supersample), jobs,
                   save_beside);
}

void RunFilteredDeepPass(const CubeFaces& faces, const SamplingOptions& sampling, bool linear,
                         bool premultiply, TPixmap& panorama, int jobs) {
    const int s = faces.face_size;
    std::vector<FaceAddress> addresses;
    for (const CubeFace face : kCubeFaces) {
        addresses.push_back(AddressOfFace(faces, face));
    }
    const PaddedCube<TexelFloats> cube = GrowCubeInStrips<TexelFloats>(
        s, CubeBorderFor(sampling, s, panorama.width), jobs, [&](CubeFace face, int u, int v) {
            const FaceAddress& address = addresses[static_cast<size_t>(face)];
            return FloatTexelOf(address.origin + u * address.step_u + v * address.step_v,
                                premultiply);
        });
    RunGeneralPass(
        PanoramaOutput(panorama, DeepAverage::kBytes, sampling),
        CubeInput<TexelFloats>{cube, WidestFilterScale(sampling, s, panorama.width)}, sampling,
        DeepAverage(sampling.supersample * sampling.supersample, linear, premultiply), jobs);
}

void RunFilteredCubePass(const TPixmap& panorama, const SamplingOptions& sampling, CubeFaces& faces,
                         int jobs) {
    const int width = panorama.width;
    const PaddedPanorama<TexelBytes> source(
        width, panorama.height, FilterReach(sampling.filter), [&](int sample, int row) {
            return BytesOf(ReadPixel(panorama, PanoramaColumn(sample, width), row));
        });
    RunGeneralPass(CubeOutput(faces, sampling), PanoramaInput<TexelBytes>{source}, sampling,
                   PixelAverage(sampling.supersample * sampling.supersample), jobs);
}

void RunFilteredDeepCubePass(const TPixmap& panorama, const SamplingOptions& sampling, bool linear,
                             bool premultiply, CubeFaces& faces, int jobs) {
    const int width = panorama.width;
    const PaddedPanorama<TexelFloats> source(
        width, panorama.height, FilterReach(sampling.filter), [&](int sample, int row) {
            return FloatTexelOf(PixelPtr(panorama, PanoramaColumn(sample, width), row),
                                premultiply);
        });
    RunGeneralPass(CubeOutput(faces, sampling), PanoramaInput<TexelFloats>{source}, sampling,
                   DeepAverage(sampling.supersample * sampling.supersample, linear, premultiply),
                   jobs);
}
