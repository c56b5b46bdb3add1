// The row sampler on AArch64's Advanced SIMD (NEON): two pixels per step, sine and
// cosine from Highway's 3-ulp functions for its NEON target. Every AArch64
// processor has it; built without fused multiply-add contraction like every path.
#include <arm_neon.h>
#include <hwy/highway.h>
// After highway.h, which picks the instruction set the math is compiled for.
#include <hwy/contrib/math/math-inl.h>

#include "projection/cross_sampler_lanes.h"

namespace {

struct NeonLanes {
    static constexpr int kLanes = 2;
    using D = float64x2_t;
    using M = uint64x2_t;  // all ones in a lane that is set

    static D Set(double v) { return vdupq_n_f64(v); }
    static D LaneNumbers() { return D{0.0, 1.0}; }
    static D Add(D a, D b) { return vaddq_f64(a, b); }
    static D Sub(D a, D b) { return vsubq_f64(a, b); }
    static D Mul(D a, D b) { return vmulq_f64(a, b); }
    static D Div(D a, D b) { return vdivq_f64(a, b); }
    static D FmaSub(D a, D b, D c) {
        return vfmaq_f64(vnegq_f64(c), a, b);
    }  // a * b - c, one rounding
    static D Neg(D a) { return vnegq_f64(a); }
    static D Abs(D a) { return vabsq_f64(a); }
    // For a >= 0: a with its fraction bits cleared, the power of two at or below it.
    static D PowerOfTwoBelow(D a) {
        return vreinterpretq_f64_u64(
            vandq_u64(vreinterpretq_u64_f64(a), vdupq_n_u64(0x7FF0000000000000)));
    }
    static D RoundToFloat(D a) { return vcvt_f64_f32(vcvt_f32_f64(a)); }
    static D Trunc(D a) { return vrndq_f64(a); }
    static constexpr int kTrigUlps = 3;
    static D Sin(D a) {
        namespace hn = hwy::HWY_NAMESPACE;
        return hn::Sin(hn::Full128<double>(), hn::Vec128<double>{a}).raw;
    }
    static D Cos(D a) {
        namespace hn = hwy::HWY_NAMESPACE;
        return hn::Cos(hn::Full128<double>(), hn::Vec128<double>{a}).raw;
    }

    static M None() { return vdupq_n_u64(0); }
    static M Gt(D a, D b) { return vcgtq_f64(a, b); }
    static M Ge(D a, D b) { return vcgeq_f64(a, b); }
    static M Eq(D a, D b) { return vceqq_f64(a, b); }
    static M And(M a, M b) { return vandq_u64(a, b); }
    static M Or(M a, M b) { return vorrq_u64(a, b); }
    static M AndNot(M a, M b) { return vbicq_u64(a, b); }  // a and not b
    static D Select(M m, D if_set, D if_clear) { return vbslq_f64(m, if_set, if_clear); }
    // Lanes where ((bit pattern of v) + add) & mask <= limit, for 0 <= limit < mask.
    static M LowBitsAtMost(D v, int64_t add, int64_t mask, int64_t limit) {
        const uint64x2_t low =
            vandq_u64(vaddq_u64(vreinterpretq_u64_f64(v), vdupq_n_u64(static_cast<uint64_t>(add))),
                      vdupq_n_u64(static_cast<uint64_t>(mask)));
        return vcleq_u64(low, vdupq_n_u64(static_cast<uint64_t>(limit)));
    }
    static unsigned Bits(M m) {
        return static_cast<unsigned>((vgetq_lane_u64(m, 0) & 1u) |
                                     ((vgetq_lane_u64(m, 1) & 1u) << 1));
    }

    // Integer-valued lanes, |v| < 2^31, to int32.
    static void StoreInt32(D v, int32_t* out) { vst1_s32(out, vmovn_s64(vcvtq_s64_f64(v))); }
    // Integer-valued lanes, 0 <= v < 2^52, to int64 (exact: every such value is an int64).
    static void StoreInt64(D v, int64_t* out) { vst1q_s64(out, vcvtq_s64_f64(v)); }
};

}  // namespace

int CrossSampleRowNeon(int y, int x_begin, int count, int s, int width, const RowOutputs& out) {
    return SampleRowLanes<NeonLanes>(y, x_begin, count, s, width, out);
}
