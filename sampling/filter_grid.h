// A filtered value and the separable filtering of a texel grid around a
// position: the kernel's taps along each axis, texel i centred on i. Every
// input's filtered read ends here.
#pragma once

#include "sampling/sample_filter.h"

// A filtered value: four channels in the texels' own scale.
struct FilteredValue {
    float c[4];
};

template <class Texel>
inline void AddWeighted(FilteredValue& sum, const Texel& texel, float weight) {
    for (int c = 0; c < 4; ++c) {
        sum.c[c] += weight * static_cast<float>(texel.c[c]);
    }
}

// Separable filtering of the texels around (pu, pv) in a grid read by row(v),
// which gives a pointer to texel (0, v); the caller keeps every tap in the grid.
template <class Kernel, class Texel, class RowOf>
inline FilteredValue FilterGrid(double pu, double pv, RowOf row) {
    float across[Kernel::kTaps];
    float down[Kernel::kTaps];
    const int first_u = Kernel::First(pu, across);
    const int first_v = Kernel::First(pv, down);
    FilteredValue result{};
    for (int j = 0; j < Kernel::kTaps; ++j) {
        const Texel* texels = row(first_v + j) + first_u;
        FilteredValue line{};
        for (int k = 0; k < Kernel::kTaps; ++k) {
            AddWeighted(line, texels[k], across[k]);
        }
        for (int c = 0; c < 4; ++c) {
            result.c[c] += down[j] * line.c[c];
        }
    }
    return result;
}

template <class Texel>
inline FilteredValue AsValue(const Texel& texel) {
    FilteredValue value{};
    AddWeighted(value, texel, 1.0f);
    return value;
}
