// The table of filters (their names, v360's words among them), and the
// run-time form of the kernels' weights.
#include "sampling/sample_filter.h"

#include <iterator>

namespace {

// One row per filter, in the order of SampleFilter: its name, then ffmpeg
// v360's words for it.
struct FilterRow {
    SampleFilter filter;
    // Index 0 is the filter's own name; a row with fewer words leaves the rest null, and
    // SampleFilterNamed skips those.
    const char* names[3];
};
constexpr FilterRow kRows[] = {
    {SampleFilter::kNearest, {"nearest", "near", "nn"}},
    {SampleFilter::kBilinear, {"bilinear", "line", "linear"}},
    {SampleFilter::kBicubic, {"bicubic", "cube", "cubic"}},
    {SampleFilter::kLanczos3, {"lanczos3", "lanc", "lanczos"}},
    {SampleFilter::kLagrange9, {"lagrange9"}},
    {SampleFilter::kSpline16, {"spline16", "sp16"}},
    {SampleFilter::kGaussian, {"gaussian", "gauss"}},
    {SampleFilter::kMitchell, {"mitchell"}},
};

// Row i must hold the filter whose enum value is i, since SampleFilterName indexes kRows by that
// value; the static_assert stops the build otherwise.
constexpr bool RowsInOrder() {
    for (size_t i = 0; i < std::size(kRows); ++i) {
        if (static_cast<size_t>(kRows[i].filter) != i) {
            return false;
        }
    }
    return true;
}
static_assert(RowsInOrder());

}  // namespace

const char* SampleFilterName(SampleFilter filter) {
    return kRows[static_cast<int>(filter)].names[0];
}

// The match is exact and case-sensitive, over every word of every row; a name found nowhere gives
// nullopt.
std::optional<SampleFilter> SampleFilterNamed(std::string_view name) {
    for (const FilterRow& row : kRows) {
        for (const char* word : row.names) {
            if (word && name == word) {
                return row.filter;
            }
        }
    }
    return std::nullopt;
}

std::string SampleFilterNameList() {
    std::string list;
    for (size_t i = 0; i < std::size(kRows); ++i) {
        // Nothing goes before the first name, " or " before the last and ", " between the others,
        // so rows a, b, c would give "a, b or c".
        list += (i == 0 ? "" : i + 1 == std::size(kRows) ? " or " : ", ");
        list += kRows[i].names[0];
    }
    return list;
}

int FilterTaps(SampleFilter filter) {
    return VisitFilterKernel(filter, []<class Kernel>() { return Kernel::kTaps; });
}

int FilterReach(SampleFilter filter) {
    return VisitFilterKernel(filter, []<class Kernel>() { return KernelReach<Kernel>(); });
}

FilterWeights WeightsAt(SampleFilter filter, double p) {
    // Zeroed so the weights past the kernel's kTaps stay 0, since First fills only kTaps of them.
    FilterWeights result{};
    result.first =
        VisitFilterKernel(filter, [&]<class Kernel>() { return Kernel::First(p, result.weights); });
    return result;
}
