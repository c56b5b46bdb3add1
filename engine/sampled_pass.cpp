// The general pass as input x output: the output built from the target's
// shape, the input grown from the source's shape and depth (bytes, or floats
// premultiplied when alpha is kept) with its average (8-bit, rounded, or deep,
// floats in the source's encoding), then the one loop. Where the output is
// coarser than the source's own spacing the filters widen with each pixel's
// footprint; between two whole images (cube maps and panoramas) a filter
// reads one sample a pixel where the output is finer (sampling/footprint.h).
#include "engine/sampled_pass.h"

#include <cstdint>
#include <vector>

#include "engine/general_pass.h"
#include "engine/pixel_averages.h"
#include "engine/row_window.h"
#include "image/deep_image.h"
#include "projection/cross_sampler.h"
#include "sampling/footprint.h"
#include "sampling/pixel_runs.h"
#include "sampling/view_reads.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The own spacing of a side's texels, in radians: a cube map's at a face's
// centre, a panorama's on its equator, a view's at its centre.
double CubeTexelAngle(int s) { return 2.0 / s; }
double PanoramaTexelAngle(int width) { return 2 * kPi / width; }

double SourceTexelAngle(const PassSource& source) {
    switch (source.shape) {
        case PassShape::kCubeMap:
            return CubeTexelAngle(source.faces->face_size);
        case PassShape::kPanorama:
            return PanoramaTexelAngle(source.image->width);
        case PassShape::kView:
            break;
    }
    return CentrePixelAngle(source.frame);
}

// The sampling the pass runs with: as asked, but between two whole images
// a filter reads one sample a pixel where the output is finer.
SamplingOptions SamplingOf(const PassSource& source, const PassTarget& target,
                           const SamplingOptions& asked) {
    if (source.shape == PassShape::kView || target.shape == PassShape::kView) {
        return asked;
    }
    const double output_angle = target.shape == PassShape::kCubeMap
                                    ? CubeTexelAngle(target.faces->face_size)
                                    : PanoramaTexelAngle(target.image->width);
    return SamplingBetweenWholeImages(asked, output_angle, SourceTexelAngle(source));
}

// The output builder: calls body(output) with the target's output.
template <class Body>
void WithOutput(const PassTarget& target, bool deep, const SamplingOptions& sampling, Body body) {
    const int bytes = deep ? DeepAverage::kBytes : PixelAverage::kBytes;
    switch (target.shape) {
        case PassShape::kPanorama:
            body(PanoramaOutput(*target.image, bytes, sampling));
            return;
        case PassShape::kCubeMap:
            body(CubeOutput(*target.faces, sampling));
            return;
        case PassShape::kView:
            body(ViewOutput(*target.image, bytes, target.frame, sampling));
            return;
    }
}

// The source grown by border into texels of Texel, through texel(x, y) for a
// panorama's or a view's pixel or texel(face, u, v) for a face's, as the
// input of its shape read with max_scale; body(input).
template <class Texel, class Body>
void GrowInput(const PassSource& source, int border, double max_scale, int jobs,
               const auto& image_texel, const auto& face_texel, Body body) {
    switch (source.shape) {
        case PassShape::kCubeMap: {
            const PaddedCube<Texel> cube =
                GrowCubeInStrips<Texel>(source.faces->face_size, border, jobs, face_texel);
            body(CubeInput<Texel>{cube, max_scale});
            return;
        }
        case PassShape::kPanorama: {
            const TPixmap& panorama = *source.image;
            const int width = panorama.width;
            const PaddedPanorama<Texel> grown(
                width, panorama.height, border, [&](int sample, int row) {
                    return image_texel(PanoramaColumn(sample, width), row);
                });
            body(PanoramaInput<Texel>{grown, max_scale});
            return;
        }
        case PassShape::kView: {
            const PaddedView<Texel> view(source.frame, border, image_texel);
            body(ViewInput<Texel>{view, max_scale});
            return;
        }
    }
}

// The input builder: calls body(input, average) with the source grown for an
// output whose samples lie output_angle apart, and the average of its kind.
template <class Body>
void WithInput(const PassSource& source, const SamplingOptions& sampling, double output_angle,
               int jobs, Body body) {
    const double max_scale = WidestStretch(sampling.filter, output_angle, SourceTexelAngle(source));
    const int border = WideBorder(sampling.filter, max_scale);
    const int n2 = sampling.supersample * sampling.supersample;
    if (!source.deep) {
        const PixelAverage average(n2);
        GrowInput<TexelBytes>(
            source, border, max_scale, jobs,
            [&](int x, int y) { return BytesOf(ReadPixel(*source.image, x, y)); },
            [&](CubeFace face, int u, int v) {
                return BytesOf(ReadFaceTexel(*source.faces, face, u, v));
            },
            [&](const auto& input) { body(input, average); });
        return;
    }
    std::vector<FaceAddress> addresses;
    if (source.shape == PassShape::kCubeMap) {
        for (const CubeFace face : kCubeFaces) {
            addresses.push_back(AddressOfFace(*source.faces, face));
        }
    }
    const DeepAverage average(n2, source.linear, source.premultiply);
    GrowInput<TexelFloats>(
        source, border, max_scale, jobs,
        [&](int x, int y) {
            return FloatTexelOf(PixelPtr(*source.image, x, y), source.premultiply);
        },
        [&](CubeFace face, int u, int v) {
            const FaceAddress& address = addresses[static_cast<size_t>(face)];
            return FloatTexelOf(address.origin + u * address.step_u + v * address.step_v,
                                source.premultiply);
        },
        [&](const auto& input) { body(input, average); });
}

}  // namespace

namespace {

void RunGeneralPassWith(const PixelRunStages* stages, const PassSource& source,
                        const PassTarget& target, const SamplingOptions& asked, int jobs,
                        SaveBesidePass* save_beside) {
    const SamplingOptions sampling = SamplingOf(source, target, asked);
    WithOutput(target, source.deep, sampling, [&](const auto& output) {
        WithInput(source, sampling, output.SampleAngle(), jobs,
                  [&](const auto& input, const auto& average) {
                      GeneralPassLoop(output, input, sampling, average, jobs, save_beside, stages);
                  });
    });
}

}  // namespace

void RunGeneralPass(const PassSource& source, const PassTarget& target,
                    const SamplingOptions& asked, int jobs, SaveBesidePass* save_beside) {
    RunGeneralPassWith(PixelRunStagesOfCap(), source, target, asked, jobs, save_beside);
}

void RunGeneralPassOnPath(CpuPath path, const PassSource& source, const PassTarget& target,
                          const SamplingOptions& sampling, int jobs) {
    RunGeneralPassWith(PixelRunStagesOf(path), source, target, sampling, jobs, nullptr);
}

void RunGeneralPassInBands(const PassSource& source, int face_size, std::span<const CubeBand> bands,
                           const SamplingOptions& asked, int jobs,
                           const std::function<TPixmap&(const CubeBand& band)>& into,
                           const std::function<void(const CubeBand& band)>& made) {
    CubeFaces shape{CubeLayout::kFaces, face_size,
                    std::vector<PixmapRef>(static_cast<size_t>(kCubeFaceCount))};
    PassTarget target;
    target.shape = PassShape::kCubeMap;
    target.faces = &shape;
    const SamplingOptions sampling = SamplingOf(source, target, asked);
    const double angle = CubeOutput(shape, sampling).SampleAngle();
    WithInput(source, sampling, angle, jobs, [&](const auto& input, const auto& average) {
        for (const CubeBand& band : bands) {
            // The band's face seen as a whole face whose rows v0 .. v0 + rows
            // - 1 are the band's pixmap (only those rows are written).
            TPixmap& pixels = into(band);
            const uintptr_t first_row =
                reinterpret_cast<uintptr_t>(pixels.pixels) -
                static_cast<uintptr_t>(band.v0) * static_cast<uintptr_t>(pixels.pitch);
            shape.images[static_cast<size_t>(band.face)] =
                TPixmap::Borrow(reinterpret_cast<uint8_t*>(first_row), face_size, face_size,
                                pixels.pitch, PIXEL_RGB888, nullptr);
            const CubeOutput output(shape, sampling);
            GeneralPassLoop(
                RowWindow(output, static_cast<int>(band.face) * face_size + band.v0, band.rows),
                input, sampling, average, jobs);
            shape.images[static_cast<size_t>(band.face)].reset();
            made(band);
        }
    });
}
