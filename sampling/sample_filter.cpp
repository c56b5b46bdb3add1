// Filter names, and the run-time form of the kernels' weights.
#include "sampling/sample_filter.h"

namespace {

constexpr const char* kNames[] = {"nearest", "bilinear", "bicubic", "lanczos3"};  // by SampleFilter

}  // namespace

const char* SampleFilterName(SampleFilter filter) { return kNames[static_cast<int>(filter)]; }

std::optional<SampleFilter> SampleFilterNamed(std::string_view name) {
    for (const SampleFilter filter : {SampleFilter::kNearest, SampleFilter::kBilinear,
                                      SampleFilter::kBicubic, SampleFilter::kLanczos3}) {
        if (name == SampleFilterName(filter)) {
            return filter;
        }
    }
    // The words of ffmpeg's v360 interp option for the same filters.
    struct Alias {
        std::string_view name;
        SampleFilter filter;
    };
    constexpr Alias kAliases[] = {
        {"near", SampleFilter::kNearest},  {"nn", SampleFilter::kNearest},
        {"line", SampleFilter::kBilinear}, {"linear", SampleFilter::kBilinear},
        {"cube", SampleFilter::kBicubic},  {"cubic", SampleFilter::kBicubic},
        {"lanc", SampleFilter::kLanczos3}, {"lanczos", SampleFilter::kLanczos3}};
    for (const Alias& alias : kAliases) {
        if (name == alias.name) {
            return alias.filter;
        }
    }
    return std::nullopt;
}

int FilterTaps(SampleFilter filter) {
    return VisitFilterKernel(filter, []<class Kernel>() { return Kernel::kTaps; });
}

int FilterReach(SampleFilter filter) { return FilterTaps(filter) / 2; }

FilterWeights WeightsAt(SampleFilter filter, double p) {
    FilterWeights result{};
    result.first =
        VisitFilterKernel(filter, [&]<class Kernel>() { return Kernel::First(p, result.weights); });
    return result;
}
