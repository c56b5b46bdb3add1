// ChoosePngRowFilter: the filter libpng's adaptive heuristic would pick for one
// row of an 8-bit image, worked out here with vector code so that libpng can be
// told the one filter to use instead of trying all five per row in scalar code.
// The heuristic: filter the row with None, Sub, Up, Average and Paeth, score each
// as the sum of its bytes read as signed 8-bit magnitudes (v for v below 128,
// 256 - v otherwise), and keep the first with the smallest score (a later filter
// wins only when strictly smaller). libpng stops adding once a score passes the
// best so far; that never changes which filter wins, so full sums are used here.
#pragma once

#include <cstddef>
#include <cstdint>

// The five filter types of PNG, in the order the heuristic tries them; the values
// are the filter bytes that precede each row in the image data.
enum class PngRowFilter : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// The filters the heuristic may choose from for an image of this size: a single
// row leaves out those that look at the row above, a single column those that
// look at the pixel to the left (as libpng does). Bit f stands for PngRowFilter f.
unsigned PngFiltersAllowed(uint32_t width, uint32_t height);

// The score of each filter for row (row_bytes bytes, pixels of bytes_per_pixel
// bytes) below above (the previous row as it was before filtering, or all zeros
// for the first row). Both paths give the same sums.
struct PngFilterScores {
    uint64_t score[5];
};
PngFilterScores ScorePngRowFiltersScalar(const uint8_t* row, const uint8_t* above, size_t row_bytes,
                                         unsigned bytes_per_pixel);
PngFilterScores ScorePngRowFiltersAvx2(const uint8_t* row, const uint8_t* above, size_t row_bytes,
                                       unsigned bytes_per_pixel);

// Whether the AVX2 scores run: the processor has AVX2 (with FMA, as base/cpu_path.h
// counts the avx2 path) and CUBE2LATLON_CPU allows it.
bool PngFilterAvx2Runs();

// The first allowed filter with the smallest score.
PngRowFilter PickPngRowFilter(const PngFilterScores& scores, unsigned allowed);

// Scores on the fastest path this processor runs, then picks.
PngRowFilter ChoosePngRowFilter(const uint8_t* row, const uint8_t* above, size_t row_bytes,
                                unsigned bytes_per_pixel, unsigned allowed);
