// The view source grown once by its edges into texels of its kind (bytes or
// floats, premultiplied when alpha is kept), then the general pass with the
// output asked for and the average of the right kind.
#include "engine/view_source_pass.h"

#include "engine/general_pass.h"
#include "engine/pixel_averages.h"
#include "sampling/view_reads.h"

namespace {

// Calls pass(input, average) with the source as a ViewInput, widened for an
// output whose samples lie output_angle apart, and the average of its kind.
template <class Pass>
void WithViewInput(const ViewSource& source, const SamplingOptions& sampling, double output_angle,
                   Pass pass) {
    const TPixmap& pixels = source.pixels;
    const double max_scale =
        WidestStretch(sampling.filter, output_angle, CentrePixelAngle(source.frame));
    const int border = WideBorder(sampling.filter, max_scale);
    const int n2 = sampling.supersample * sampling.supersample;
    if (!source.deep) {
        const PaddedView<TexelBytes> view(
            source.frame, border, [&](int x, int y) { return BytesOf(ReadPixel(pixels, x, y)); });
        pass(ViewInput<TexelBytes>{view, max_scale}, PixelAverage(n2));
        return;
    }
    const PaddedView<TexelFloats> view(source.frame, border, [&](int x, int y) {
        return FloatTexelOf(PixelPtr(pixels, x, y), source.premultiply);
    });
    pass(ViewInput<TexelFloats>{view, max_scale},
         DeepAverage(n2, source.linear, source.premultiply));
}

int BytesOfKind(const ViewSource& source) {
    return source.deep ? DeepAverage::kBytes : PixelAverage::kBytes;
}

}  // namespace

void RunPanoramaFromViewPass(const ViewSource& source, const SamplingOptions& sampling,
                             TPixmap& panorama, int jobs) {
    const PanoramaOutput output(panorama, BytesOfKind(source), sampling);
    WithViewInput(source, sampling, output.SampleAngle(),
                  [&](const auto& input, const auto& average) {
                      RunGeneralPass(output, input, sampling, average, jobs);
                  });
}

void RunViewFromViewPass(const ViewSource& source, const ViewFrame& frame,
                         const SamplingOptions& sampling, TPixmap& view, int jobs) {
    const ViewOutput output(view, BytesOfKind(source), frame, sampling);
    WithViewInput(source, sampling, output.SampleAngle(),
                  [&](const auto& input, const auto& average) {
                      RunGeneralPass(output, input, sampling, average, jobs);
                  });
}

void RunCubeFromViewPass(const ViewSource& source, const SamplingOptions& sampling,
                         CubeFaces& faces, int jobs) {
    const CubeOutput output(faces, sampling);
    WithViewInput(source, sampling, output.SampleAngle(),
                  [&](const auto& input, const auto& average) {
                      RunGeneralPass(output, input, sampling, average, jobs);
                  });
}
