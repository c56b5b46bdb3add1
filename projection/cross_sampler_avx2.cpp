// The row sampler on AVX2 + FMA: four pixels per step, sine and cosine from SLEEF's
// 1-ulp AVX2 functions or Highway's 3-ulp ones (C2L_TRIG_HIGHWAY, the build's
// choice). Built with -mavx2 -mfma (and BMI, BMI2 and F16C, which Highway's AVX2
// code is compiled for); called only when the processor has them.
#include <immintrin.h>

#if C2L_TRIG_HIGHWAY
#include <hwy/highway.h>
// After highway.h, which picks the instruction set the math is compiled for.
#include <hwy/contrib/math/math-inl.h>
#else
#include <sleef.h>
#endif

#include "projection/cross_sampler_lanes.h"

namespace {

struct Avx2Lanes {
    static constexpr int kLanes = 4;
    using D = __m256d;
    using M = __m256d;  // all ones in a lane that is set

    static D Set(double v) { return _mm256_set1_pd(v); }
    static D LaneNumbers() { return _mm256_setr_pd(0, 1, 2, 3); }
    static D Add(D a, D b) { return _mm256_add_pd(a, b); }
    static D Sub(D a, D b) { return _mm256_sub_pd(a, b); }
    static D Mul(D a, D b) { return _mm256_mul_pd(a, b); }
    static D Div(D a, D b) { return _mm256_div_pd(a, b); }
    static D FmaSub(D a, D b, D c) { return _mm256_fmsub_pd(a, b, c); }  // a * b - c, one rounding
    static D Neg(D a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }
    static D Abs(D a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
    // For a >= 0: a with its fraction bits cleared, the power of two at or below it.
    static D PowerOfTwoBelow(D a) {
        return _mm256_and_pd(a, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FF0000000000000)));
    }
    static D RoundToFloat(D a) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(a)); }
    static D Trunc(D a) { return _mm256_round_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
#if C2L_TRIG_HIGHWAY
    static constexpr int kTrigUlps = 3;
    static D Sin(D a) {
        namespace hn = hwy::N_AVX2;
        return hn::Sin(hn::Full256<double>(), hn::Vec256<double>{a}).raw;
    }
    static D Cos(D a) {
        namespace hn = hwy::N_AVX2;
        return hn::Cos(hn::Full256<double>(), hn::Vec256<double>{a}).raw;
    }
#else
    static constexpr int kTrigUlps = 1;
    static D Sin(D a) { return Sleef_sind4_u10avx2(a); }
    static D Cos(D a) { return Sleef_cosd4_u10avx2(a); }
#endif

    static M None() { return _mm256_setzero_pd(); }
    static M Gt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
    static M Ge(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
    static M Eq(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
    static M And(M a, M b) { return _mm256_and_pd(a, b); }
    static M Or(M a, M b) { return _mm256_or_pd(a, b); }
    static M AndNot(M a, M b) { return _mm256_andnot_pd(b, a); }  // a and not b
    static D Select(M m, D if_set, D if_clear) { return _mm256_blendv_pd(if_clear, if_set, m); }
    // Lanes where ((bit pattern of v) + add) & mask <= limit, for 0 <= limit < mask.
    static M LowBitsAtMost(D v, int64_t add, int64_t mask, int64_t limit) {
        const __m256i low =
            _mm256_and_si256(_mm256_add_epi64(_mm256_castpd_si256(v), _mm256_set1_epi64x(add)),
                             _mm256_set1_epi64x(mask));
        return _mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_set1_epi64x(limit + 1), low));
    }
    static unsigned Bits(M m) { return static_cast<unsigned>(_mm256_movemask_pd(m)); }

    // Integer-valued lanes, |v| < 2^31, to int32.
    static void StoreInt32(D v, int32_t* out) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_cvttpd_epi32(v));
    }
    // Integer-valued lanes, 0 <= v < 2^52, to int64: v + 2^52 holds v in its fraction bits.
    static void StoreInt64(D v, int64_t* out) {
        const D shift = _mm256_set1_pd(0x1p52);
        const __m256i bits = _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(v, shift)),
                                              _mm256_castpd_si256(shift));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bits);
    }
};

}  // namespace

int CrossSampleRowAvx2(int y, int x_begin, int count, int s, int width, const RowOutputs& out) {
    return SampleRowLanes<Avx2Lanes>(y, x_begin, count, s, width, out);
}
