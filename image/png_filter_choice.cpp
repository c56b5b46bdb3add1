// The scalar scores, the pick among them, and the choice of path at run time
// (the AVX2 scores live in png_filter_choice_avx2.cpp, built with AVX2 on).
#include "image/png_filter_choice.h"

#include "base/cpu_path.h"
#include "image/png_filter_row_tail.h"

// Bits 0 to 4 stand for None through Paeth. Example: a 1 x 1 image clears bits 1 to 4, which
// leaves 0x01, so only None.
unsigned PngFiltersAllowed(uint32_t width, uint32_t height) {
    unsigned allowed = 0x1f;
    if (height == 1) {
        allowed &= ~((1u << 2) | (1u << 3) | (1u << 4));
    }
    if (width == 1) {
        allowed &= ~((1u << 1) | (1u << 3) | (1u << 4));
    }
    return allowed;
}

PngFilterScores ScorePngRowFiltersScalar(const uint8_t* row, const uint8_t* above, size_t row_bytes,
                                         unsigned bytes_per_pixel) {
    PngFilterScores scores{};
    // The scores start at zero, and the whole row, from offset 0 to row_bytes, is added into them.
    AddPngFilterScores(row, above, 0, row_bytes, bytes_per_pixel, scores);
    return scores;
}

bool PngFilterAvx2Runs() {
    // This is a function-local static, so the processor check runs once, on the first call, and
    // later calls reuse the result.
    static const bool runs = CpuPathAllows(CpuPath::kAvx2);
    return runs;
}

PngRowFilter PickPngRowFilter(const PngFilterScores& scores, unsigned allowed) {
    int best = -1;
    for (int filter = 0; filter < 5; ++filter) {
        if ((allowed & (1u << filter)) != 0 &&
            (best < 0 || scores.score[filter] < scores.score[best])) {
            best = filter;
        }
    }
    return static_cast<PngRowFilter>(best < 0 ? 0 : best);
}

PngRowFilter ChoosePngRowFilter(const uint8_t* row, const uint8_t* above, size_t row_bytes,
                                unsigned bytes_per_pixel, unsigned allowed) {
    const PngFilterScores scores =
        PngFilterAvx2Runs() ? ScorePngRowFiltersAvx2(row, above, row_bytes, bytes_per_pixel)
                            : ScorePngRowFiltersScalar(row, above, row_bytes, bytes_per_pixel);
    return PickPngRowFilter(scores, allowed);
}
