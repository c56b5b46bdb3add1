// How the converter samples beyond the nearest texel: the reconstruction filter,
// the samples per output pixel and the turn of the view. The defaults sample
// as before: one nearest texel per pixel, the view unturned.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "projection/view_turn.h"

enum class SampleFilter {
    kNearest,
    kBilinear,
    kBicubic,
    kLanczos3,
    kLagrange9,
    kSpline16,
    kGaussian,
    kMitchell
};

// "nearest", "bilinear", "bicubic", "lanczos3", "lagrange9", "spline16",
// "gaussian", "mitchell"; and the filter of a name, these or ffmpeg's words for
// them (near/nn, line/linear, cube/cubic, lanc/lanczos, sp16, gauss); the list
// "nearest, bilinear, ... or mitchell" for refusals.
const char* SampleFilterName(SampleFilter filter);
std::optional<SampleFilter> SampleFilterNamed(std::string_view name);
std::string SampleFilterNameList();

// The most samples across (and down) one output pixel --supersample takes.
constexpr int kMaxSupersample = 8;

struct SamplingOptions {
    SampleFilter filter = SampleFilter::kNearest;
    int supersample = 1;  // N x N samples per output pixel, 1 to kMaxSupersample
    ViewTurn turn;
};

// Whether options sample as the plain nearest pass does.
inline bool IsPlainSampling(const SamplingOptions& options) {
    return options.filter == SampleFilter::kNearest && options.supersample == 1 &&
           options.turn.yaw == 0 && options.turn.pitch == 0 && options.turn.roll == 0 &&
           !options.turn.mirror_across && !options.turn.mirror_down && !options.turn.mirror_depth &&
           options.turn.offset_right == 0 && options.turn.offset_down == 0;
}
