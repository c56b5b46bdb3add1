// The AVX2 filter scores' stand-in for an architecture without AVX2: never
// called (PngFilterAvx2Runs is false there), the scalar scores should it be.
#include "image/png_filter_choice.h"

PngFilterScores ScorePngRowFiltersAvx2(const uint8_t* row, const uint8_t* above, size_t row_bytes,
                                       unsigned bytes_per_pixel) {
    return ScorePngRowFiltersScalar(row, above, row_bytes, bytes_per_pixel);
}
