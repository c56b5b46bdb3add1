// The row sampler on AVX-512F: eight pixels per step, sine and cosine from SLEEF's
// 1-ulp AVX-512F functions or Highway's 3-ulp ones (C2L_TRIG_HIGHWAY, the build's
// choice; Highway's AVX-512 code is compiled for F, VL, DQ and BW). Built with
// -mavx512f (and the others); called only when the processor has them.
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

// Conversions and roundings use their zero-masking forms with every lane selected: the
// plain forms start from an "undefined" register that GCC 12 reports as maybe-uninitialized.
constexpr __mmask8 kAllLanes = 0xFF;

struct Avx512Lanes {
    static constexpr int kLanes = 8;
    using D = __m512d;
    using M = __mmask8;

    static __m512i AsBits(D a) { return _mm512_castpd_si512(a); }
    static D AsDouble(__m512i a) { return _mm512_castsi512_pd(a); }

    static D Set(double v) { return _mm512_set1_pd(v); }
    static D LaneNumbers() { return _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7); }
    static D Add(D a, D b) { return _mm512_add_pd(a, b); }
    static D Sub(D a, D b) { return _mm512_sub_pd(a, b); }
    static D Mul(D a, D b) { return _mm512_mul_pd(a, b); }
    static D Div(D a, D b) { return _mm512_div_pd(a, b); }
    static D FmaSub(D a, D b, D c) { return _mm512_fmsub_pd(a, b, c); }  // a * b - c, one rounding
    // Bit operations through the integer forms, which AVX-512F has (the double ones need DQ).
    static D Neg(D a) {
        return AsDouble(_mm512_xor_si512(AsBits(a), _mm512_set1_epi64(INT64_MIN)));
    }
    static D Abs(D a) {
        return AsDouble(_mm512_and_si512(AsBits(a), _mm512_set1_epi64(INT64_MAX)));
    }
    // For a >= 0: a with its fraction bits cleared, the power of two at or below it.
    static D PowerOfTwoBelow(D a) {
        return AsDouble(_mm512_and_si512(AsBits(a), _mm512_set1_epi64(0x7FF0000000000000)));
    }
    static D RoundToFloat(D a) {
        return _mm512_maskz_cvtps_pd(kAllLanes, _mm512_maskz_cvtpd_ps(kAllLanes, a));
    }
    static D Trunc(D a) {
        return _mm512_maskz_roundscale_pd(kAllLanes, a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    }
#if C2L_TRIG_HIGHWAY
    static constexpr int kTrigUlps = 3;
    static D Sin(D a) {
        namespace hn = hwy::N_AVX3;
        return hn::Sin(hn::Full512<double>(), hn::Vec512<double>{a}).raw;
    }
    static D Cos(D a) {
        namespace hn = hwy::N_AVX3;
        return hn::Cos(hn::Full512<double>(), hn::Vec512<double>{a}).raw;
    }
#else
    static constexpr int kTrigUlps = 1;
    static D Sin(D a) { return Sleef_sind8_u10avx512f(a); }
    static D Cos(D a) { return Sleef_cosd8_u10avx512f(a); }
#endif

    static M None() { return 0; }
    static M Gt(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
    static M Ge(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
    static M Eq(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
    static M And(M a, M b) { return static_cast<M>(a & b); }
    static M Or(M a, M b) { return static_cast<M>(a | b); }
    static M AndNot(M a, M b) { return static_cast<M>(a & ~b); }  // a and not b
    static D Select(M m, D if_set, D if_clear) { return _mm512_mask_blend_pd(m, if_clear, if_set); }
    // Lanes where ((bit pattern of v) + add) & mask <= limit.
    static M LowBitsAtMost(D v, int64_t add, int64_t mask, int64_t limit) {
        const __m512i low = _mm512_and_si512(_mm512_add_epi64(AsBits(v), _mm512_set1_epi64(add)),
                                             _mm512_set1_epi64(mask));
        return _mm512_cmple_epi64_mask(low, _mm512_set1_epi64(limit));
    }
    static unsigned Bits(M m) { return m; }

    // Integer-valued lanes, |v| < 2^31, to int32.
    static void StoreInt32(D v, int32_t* out) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm512_maskz_cvttpd_epi32(kAllLanes, v));
    }
    // Integer-valued lanes, 0 <= v < 2^52, to int64: v + 2^52 holds v in its fraction bits.
    static void StoreInt64(D v, int64_t* out) {
        const D shift = _mm512_set1_pd(0x1p52);
        const __m512i bits = _mm512_sub_epi64(AsBits(_mm512_add_pd(v, shift)), AsBits(shift));
        _mm512_storeu_si512(out, bits);
    }
};

}  // namespace

int CrossSampleRowAvx512(int y, int x_begin, int count, int s, int width, const RowOutputs& out) {
    return SampleRowLanes<Avx512Lanes>(y, x_begin, count, s, width, out);
}
