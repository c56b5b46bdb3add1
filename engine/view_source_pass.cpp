// The view source grown once by its edges into texels of its kind (bytes or
// floats, premultiplied when alpha is kept), then the general pass with the
// output asked for and the average of the right kind.
#include "engine/view_source_pass.h"

#include "engine/general_pass.h"
#include "engine/pixel_averages.h"
#include "sampling/view_reads.h"

namespace {

// Calls pass(input, average) with the source as a ViewInput and the average
// of its kind.
template <class Pass>
void WithViewInput(const ViewSource& source, const SamplingOptions& sampling, Pass pass) {
    const TPixmap& pixels = source.pixels;
    const int border = FilterReach(sampling.filter);
    const int n2 = sampling.supersample * sampling.supersample;
    if (!source.deep) {
        const PaddedView<TexelBytes> view(
            source.frame, border, [&](int x, int y) { return BytesOf(ReadPixel(pixels, x, y)); });
        pass(ViewInput<TexelBytes>{view}, PixelAverage(n2));
        return;
    }
    const PaddedView<TexelFloats> view(source.frame, border, [&](int x, int y) {
        return FloatTexelOf(PixelPtr(pixels, x, y), source.premultiply);
    });
    pass(ViewInput<TexelFloats>{view}, DeepAverage(n2, source.linear, source.premultiply));
}

int BytesOfKind(const ViewSource& source) {
    return source.deep ? DeepAverage::kBytes : PixelAverage::kBytes;
}

}  // namespace

void RunPanoramaFromViewPass(const ViewSource& source, const SamplingOptions& sampling,
                             TPixmap& panorama, int jobs) {
    WithViewInput(source, sampling, [&](const auto& input, const auto& average) {
        RunGeneralPass(PanoramaOutput(panorama, BytesOfKind(source), sampling), input, sampling,
                       average, jobs);
    });
}

void RunViewFromViewPass(const ViewSource& source, const ViewFrame& frame,
                         const SamplingOptions& sampling, TPixmap& view, int jobs) {
    WithViewInput(source, sampling, [&](const auto& input, const auto& average) {
        RunGeneralPass(ViewOutput(view, BytesOfKind(source), frame, sampling), input, sampling,
                       average, jobs);
    });
}

void RunCubeFromViewPass(const ViewSource& source, const SamplingOptions& sampling,
                         CubeFaces& faces, int jobs) {
    WithViewInput(source, sampling, [&](const auto& input, const auto& average) {
        RunGeneralPass(CubeOutput(faces, sampling), input, sampling, average, jobs);
    });
}
