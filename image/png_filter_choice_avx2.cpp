// The five filter scores of a row, 32 bytes at a time with AVX2. Every filter of
// the encoder looks only at unfiltered bytes (the row, the row above), so each
// block stands alone: load the byte, its left neighbour, the byte above and the
// one above-left, form the five differences, and add their magnitudes with
// psadbw. Paeth's distances need nine bits, so they are worked out in 16-bit
// lanes and the choice of predictor packed back to bytes.
#include <immintrin.h>

#include "image/png_filter_choice.h"
#include "image/png_filter_row_tail.h"

namespace {

inline __m256i Load(const uint8_t* bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

// Sum of the bytes of difference read as signed magnitudes, in four 64-bit lanes.
inline __m256i Magnitudes(__m256i difference) {
    return _mm256_sad_epu8(_mm256_abs_epi8(difference), _mm256_setzero_si256());
}

// Paeth's predictor for 16 of the 32 bytes, widened: 0xffff where a wins, and
// where b wins (given a does not).
inline void PaethChoice(__m256i a, __m256i b, __m256i c, __m256i& a_wins, __m256i& b_wins) {
    const __m256i b_minus_c = _mm256_sub_epi16(b, c);
    const __m256i a_minus_c = _mm256_sub_epi16(a, c);
    const __m256i pa = _mm256_abs_epi16(b_minus_c);
    const __m256i pb = _mm256_abs_epi16(a_minus_c);
    const __m256i pc = _mm256_abs_epi16(_mm256_add_epi16(b_minus_c, a_minus_c));
    const __m256i smallest = _mm256_min_epi16(_mm256_min_epi16(pa, pb), pc);
    a_wins = _mm256_cmpeq_epi16(pa, smallest);
    b_wins = _mm256_cmpeq_epi16(pb, smallest);
}

inline uint64_t LaneSum(__m256i lanes) {
    const __m128i half =
        _mm_add_epi64(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
    return static_cast<uint64_t>(_mm_cvtsi128_si64(half)) +
           static_cast<uint64_t>(_mm_extract_epi64(half, 1));
}

}  // namespace

PngFilterScores ScorePngRowFiltersAvx2(const uint8_t* row, const uint8_t* above, size_t row_bytes,
                                       unsigned bytes_per_pixel) {
    PngFilterScores scores{};
    const size_t first = bytes_per_pixel < row_bytes ? bytes_per_pixel : row_bytes;
    AddPngFilterScores(row, above, 0, first, bytes_per_pixel, scores);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi8(1);
    __m256i none = zero, sub = zero, up = zero, average = zero, paeth = zero;
    size_t i = first;
    for (; i + 32 <= row_bytes; i += 32) {
        const __m256i x = Load(row + i);
        const __m256i a = Load(row + i - bytes_per_pixel);
        const __m256i b = Load(above + i);
        const __m256i c = Load(above + i - bytes_per_pixel);
        none = _mm256_add_epi64(none, Magnitudes(x));
        sub = _mm256_add_epi64(sub, Magnitudes(_mm256_sub_epi8(x, a)));
        up = _mm256_add_epi64(up, Magnitudes(_mm256_sub_epi8(x, b)));
        // (a + b) >> 1: pavgb rounds up, so take back the odd bit.
        const __m256i mean =
            _mm256_sub_epi8(_mm256_avg_epu8(a, b), _mm256_and_si256(_mm256_xor_si256(a, b), one));
        average = _mm256_add_epi64(average, Magnitudes(_mm256_sub_epi8(x, mean)));
        __m256i a_low, b_low, a_high, b_high;
        PaethChoice(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero),
                    _mm256_unpacklo_epi8(c, zero), a_low, b_low);
        PaethChoice(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero),
                    _mm256_unpackhi_epi8(c, zero), a_high, b_high);
        const __m256i a_wins = _mm256_packs_epi16(a_low, a_high);
        const __m256i b_wins = _mm256_packs_epi16(b_low, b_high);
        const __m256i predictor = _mm256_blendv_epi8(_mm256_blendv_epi8(c, b, b_wins), a, a_wins);
        paeth = _mm256_add_epi64(paeth, Magnitudes(_mm256_sub_epi8(x, predictor)));
    }
    scores.score[0] += LaneSum(none);
    scores.score[1] += LaneSum(sub);
    scores.score[2] += LaneSum(up);
    scores.score[3] += LaneSum(average);
    scores.score[4] += LaneSum(paeth);
    AddPngFilterScores(row, above, i, row_bytes, bytes_per_pixel, scores);
    return scores;
}
