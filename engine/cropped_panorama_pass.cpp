// The cropped image grown once into texels of its kind (bytes or floats,
// premultiplied when alpha is kept), then the general pass with the output
// asked for; the nearest way back picks each texel's pixel as RunCubePass
// does and finds it in the image, or black outside it.
#include "engine/cropped_panorama_pass.h"

#include <cstring>
#include <vector>

#include "engine/general_pass.h"
#include "engine/parallel_pass.h"
#include "engine/pixel_averages.h"
#include "projection/centred_geometry.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A grown cropped panorama read by the general pass.
template <class Texel>
struct CroppedPanoramaInput {
    // Held by reference: the grown panorama must outlive this input, which holds because
    // WithCroppedInput builds both and runs the pass before either goes out of scope.
    const PaddedCroppedPanorama<Texel>& panorama;
    double max_scale;  // 1: never widened

    // True only when max_scale is above 1, so a max_scale of exactly 1 leaves the filter at its
    // own width.
    bool Widens() const { return max_scale > 1; }
    template <class Kernel>
    FilteredValue Sample(const ViewDirection& d) const {
        // Reads the filter at the single direction d, with no footprint.
        return SampleCroppedPanorama<Kernel>(panorama, d);
    }
    template <class Kernel>
    FilteredValue SampleOver(const ViewDirection& d, const ViewDirection& across,
                             const ViewDirection& down) const {
        // Passes the neighbouring directions across and down, with max_scale bounding how far the
        // filter may widen over the footprint they span.
        return SampleCroppedPanoramaOver<Kernel>(panorama, d, across, down, max_scale);
    }
};

// The full panorama's zero pixel, in the image's format: what it holds
// outside the image.
PixmapRef ZeroPixelLike(const TPixmap& pixels) {
    // A 1 x 1 pixmap in the source's own format, so the same reader that reads the image can read
    // it.
    PixmapRef zero = TPixmap::Create(1, 1, pixels.format, kRowAlignment);
    // Clears the whole capacity, padding included, so the one pixel is all-zero bytes whatever the
    // format.
    std::memset(zero->pixels, 0, zero->capacity);
    return zero;
}

// Calls pass(input, average) with the source grown for a filter widened up
// to max_scale, and the average of its kind (samples per pixel n2).
template <class Pass>
void WithCroppedInput(const CroppedPanoramaSource& source, SampleFilter filter, double max_scale,
                      int n2, Pass pass) {
    const TPixmap& pixels = source.pixels;
    const PixmapRef zero = ZeroPixelLike(pixels);
    // The margin the grown panorama needs so that a filter widened up to max_scale never reads
    // past it.
    const int border = WideBorder(filter, max_scale);
    // For 8-bit sources, each pixel is read as packed ARGB and turned into bytes; the zero pixel
    // goes through the same read, so the outside value has the same kind as the inside.
    if (!source.deep) {
        const auto read = [&](const TPixmap& image, int x, int y) {
            return BytesOf(ReadPixel(image, x, y));
        };
        // The image is grown once here, with pixels addressed relative to the crop, and the
        // outside value is used wherever a read falls beyond it.
        const PaddedCroppedPanorama<TexelBytes> grown(
            source.crop, border, [&](int x, int y) { return read(pixels, x, y); },
            read(*zero, 0, 0));
        // Returning here keeps the deep path below from also running.
        pass(CroppedPanoramaInput<TexelBytes>{grown, max_scale}, PixelAverage(n2));
        return;
    }
    const auto read = [&](const TPixmap& image, int x, int y) {
        // Deep pixels are read as floats straight from memory, multiplied by alpha when
        // source.premultiply is set.
        return FloatTexelOf(PixelPtr(image, x, y), source.premultiply);
    };
    const PaddedCroppedPanorama<TexelFloats> grown(
        source.crop, border, [&](int x, int y) { return read(pixels, x, y); }, read(*zero, 0, 0));
    // The deep average takes the encoding and premultiply flags, so it averages in the same terms
    // the texels were grown in.
    pass(CroppedPanoramaInput<TexelFloats>{grown, max_scale},
         DeepAverage(n2, source.linear, source.premultiply));
}

double FullPanoramaTexelAngle(const CroppedPanoramaSource& source) {
    // Uses the spacing of the full panorama, not the crop, because the crop keeps the full image's
    // pixel spacing. For example, a full_width of 4096 gives 2π/4096 ≈ 0.00153 rad.
    return 2 * kPi / source.crop.full_width;
}

}  // namespace

void RunCubeFromCroppedPanoramaPass(const CroppedPanoramaSource& source,
                                    const SamplingOptions& asked, CubeFaces& faces, int jobs) {
    const double input_angle = FullPanoramaTexelAngle(source);
    // The output spacing of a cube face is 2/face_size; for a face size of 512 that is about
    // 0.0039 rad. It is weighed against the input spacing to settle the sampling.
    const SamplingOptions sampling =
        SamplingBetweenWholeImages(asked, 2.0 / faces.face_size, input_angle);
    const CubeOutput output(faces, sampling);
    // How far the filter widens depends on how much coarser the output's sample angle is than the
    // panorama's own spacing.
    const double max_scale = WidestStretch(sampling.filter, output.SampleAngle(), input_angle);
    // The samples per pixel are supersample squared; a supersample of 3 gives 9.
    WithCroppedInput(source, sampling.filter, max_scale,
                     sampling.supersample * sampling.supersample,
                     [&](const auto& input, const auto& average) {
                         // The generic lambda is instantiated once for bytes and once for floats,
                         // whichever WithCroppedInput chooses.
                         GeneralPassLoop(output, input, sampling, average, jobs);
                     });
}

void RunViewFromCroppedPanoramaPass(const CroppedPanoramaSource& source, const ViewFrame& frame,
                                    const SamplingOptions& sampling, TPixmap& view, int jobs) {
    // The view takes the sampling exactly as asked, with no SamplingBetweenWholeImages step, and
    // its bytes per pixel follow the source's depth.
    const ViewOutput output(view, source.deep ? DeepAverage::kBytes : PixelAverage::kBytes, frame,
                            sampling);
    const double max_scale =
        WidestStretch(sampling.filter, output.SampleAngle(), FullPanoramaTexelAngle(source));
    WithCroppedInput(source, sampling.filter, max_scale,
                     sampling.supersample * sampling.supersample,
                     [&](const auto& input, const auto& average) {
                         GeneralPassLoop(output, input, sampling, average, jobs);
                     });
}

void RunNearestCubeFromCroppedPanoramaPass(const CroppedPanoramaSource& source, CubeFaces& faces,
                                           int jobs) {
    const PanoramaCrop& crop = source.crop;
    const TPixmap& pixels = source.pixels;
    const int s = faces.face_size;
    std::vector<CentredFaceRows> face_rows;
    for (const CubeFace face : kCubeFaces) {
        // Built with the full panorama's size, so each texel picks the same pixel RunCubePass
        // would pick from the whole image.
        face_rows.emplace_back(face, s, crop.full_width, crop.full_height);
    }
    const PixmapRef zero = ZeroPixelLike(pixels);
    const int bytes = BytesPerPixel(pixels.format);
    // Row r is row r % s of face r / s, so the strips cover all six faces at once.
    RunInRowStrips(kCubeFaceCount * s, jobs, [&](int row_begin, int row_end) {
        // One row buffer per strip, reused for every row the strip handles.
        std::vector<PanoramaPixel> row_pixels(static_cast<size_t>(s));
        for (int r = row_begin; r < row_end; ++r) {
            const CubeFace face = kCubeFaces[r / s];
            const int v = r % s;
            face_rows[static_cast<size_t>(r / s)].Row(v, row_pixels.data());
            for (int u = 0; u < s; ++u) {
                const PanoramaPixel pixel = row_pixels[static_cast<size_t>(u)];
                int x = pixel.column - crop.left;
                // A crop that straddles the seam wraps around. For example, with full_width 4000,
                // left 3900 and column 50, x becomes -3850 + 4000 = 150.
                x = x < 0 ? x + crop.full_width : x;
                const int y = pixel.row - crop.top;
                // After the wrap x is not tested against 0: for columns and a left edge within the
                // full width, it already lies in [0, full_width).
                const bool inside = x < crop.width && y >= 0 && y < crop.height;
                // Outside the crop, the zero pixel at (0, 0) is read instead, which gives black.
                const TPixmap& from = inside ? pixels : *zero;
                const int fx = inside ? x : 0;
                const int fy = inside ? y : 0;
                if (source.deep) {
                    // Deep texels are copied byte for byte through the face's address, which also
                    // respects half-turned faces.
                    const FaceAddress address = AddressOfFace(faces, face);
                    std::memcpy(address.origin + u * address.step_u + v * address.step_v,
                                PixelPtr(from, fx, fy), static_cast<size_t>(bytes));
                } else {
                    // 8-bit texels go through packed ARGB, so WriteFaceTexel converts them to the
                    // face format.
                    WriteFaceTexel(faces, face, u, v, ReadPixel(from, fx, fy));
                }
            }
        }
    });
}
