// The row sampler on SVE, built once per vector length (C2L_SVE_BITS: 128, 256 or
// 512, see c2l_sve_sources) with -msve-vector-bits, so its vectors have a size
// and the lane template may keep them in arrays and structures; the copy of the
// processor's own length is the one called. C2L_SVE_BITS / 64 pixels per step,
// sine and cosine from Highway's 3-ulp functions for its SVE target.
#include <arm_sve.h>
#include <hwy/highway.h>
// After highway.h, which picks the instruction set the math is compiled for.
#include <hwy/contrib/math/math-inl.h>

#include "projection/cross_sampler_lanes.h"

#if !defined(C2L_SVE_BITS) || __ARM_FEATURE_SVE_BITS != C2L_SVE_BITS
#error "built through c2l_sve_sources, with -msve-vector-bits=C2L_SVE_BITS"
#endif

namespace {

using FixedDouble = svfloat64_t __attribute__((arm_sve_vector_bits(C2L_SVE_BITS)));
using FixedMask = svbool_t __attribute__((arm_sve_vector_bits(C2L_SVE_BITS)));

struct SveLanes {
    static constexpr int kLanes = C2L_SVE_BITS / 64;
    using D = FixedDouble;
    using M = FixedMask;

    static svbool_t All() { return svptrue_b64(); }
    static svuint64_t AsBits(D a) { return svreinterpret_u64_f64(a); }

    static D Set(double v) { return svdup_n_f64(v); }
    static D LaneNumbers() { return svcvt_f64_s64_x(All(), svindex_s64(0, 1)); }
    static D Add(D a, D b) { return svadd_f64_x(All(), a, b); }
    static D Sub(D a, D b) { return svsub_f64_x(All(), a, b); }
    static D Mul(D a, D b) { return svmul_f64_x(All(), a, b); }
    static D Div(D a, D b) { return svdiv_f64_x(All(), a, b); }
    static D FmaSub(D a, D b, D c) {
        return svnmsb_f64_x(All(), a, b, c);
    }  // a * b - c, one rounding
    static D Neg(D a) { return svneg_f64_x(All(), a); }
    static D Abs(D a) { return svabs_f64_x(All(), a); }
    // For a >= 0: a with its fraction bits cleared, the power of two at or below it.
    static D PowerOfTwoBelow(D a) {
        return svreinterpret_f64_u64(svand_n_u64_x(All(), AsBits(a), 0x7FF0000000000000));
    }
    // Each 64-bit lane's float sits in its low half, where the widening takes it from.
    static D RoundToFloat(D a) { return svcvt_f64_f32_x(All(), svcvt_f32_f64_x(All(), a)); }
    static D Trunc(D a) { return svrintz_f64_x(All(), a); }
    static constexpr int kTrigUlps = 3;
    static D Sin(D a) {
        namespace hn = hwy::HWY_NAMESPACE;
        const svfloat64_t scalable = a;
        return hn::Sin(hn::ScalableTag<double>(), scalable);
    }
    static D Cos(D a) {
        namespace hn = hwy::HWY_NAMESPACE;
        const svfloat64_t scalable = a;
        return hn::Cos(hn::ScalableTag<double>(), scalable);
    }

    static M None() { return svpfalse_b(); }
    static M Gt(D a, D b) { return svcmpgt_f64(All(), a, b); }
    static M Ge(D a, D b) { return svcmpge_f64(All(), a, b); }
    static M Eq(D a, D b) { return svcmpeq_f64(All(), a, b); }
    static M And(M a, M b) { return svand_b_z(All(), a, b); }
    static M Or(M a, M b) { return svorr_b_z(All(), a, b); }
    static M AndNot(M a, M b) { return svbic_b_z(All(), a, b); }  // a and not b
    static D Select(M m, D if_set, D if_clear) { return svsel_f64(m, if_set, if_clear); }
    // Lanes where ((bit pattern of v) + add) & mask <= limit, for 0 <= limit < mask.
    static M LowBitsAtMost(D v, int64_t add, int64_t mask, int64_t limit) {
        const svuint64_t low =
            svand_n_u64_x(All(), svadd_n_u64_x(All(), AsBits(v), static_cast<uint64_t>(add)),
                          static_cast<uint64_t>(mask));
        return svcmple_n_u64(All(), low, static_cast<uint64_t>(limit));
    }
    // Bit i for lane i: the OR of 1 << i over the set lanes.
    static unsigned Bits(M m) {
        const svuint64_t lane_bits = svlsl_u64_x(All(), svdup_n_u64(1), svindex_u64(0, 1));
        return static_cast<unsigned>(svorv_u64(m, lane_bits));
    }

    // Integer-valued lanes, |v| < 2^31, to int32: each lane's low half, stored packed.
    static void StoreInt32(D v, int32_t* out) { svst1w_s64(All(), out, svcvt_s64_f64_x(All(), v)); }
    // Integer-valued lanes, 0 <= v < 2^52, to int64 (exact: every such value is an int64).
    static void StoreInt64(D v, int64_t* out) { svst1_s64(All(), out, svcvt_s64_f64_x(All(), v)); }
};

}  // namespace

#define C2L_SVE_ENTRY_NAME(bits) CrossSampleRowSve##bits
#define C2L_SVE_ENTRY(bits) C2L_SVE_ENTRY_NAME(bits)

int C2L_SVE_ENTRY(C2L_SVE_BITS)(int y, int x_begin, int count, int s, int width,
                                const RowOutputs& out) {
    return SampleRowLanes<SveLanes>(y, x_begin, count, s, width, out);
}
