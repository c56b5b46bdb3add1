// The vector stages of a run of samples (sampling/pixel_runs.h) in Highway's
// operations, compiled once per instruction set by the file that includes it
// (sampling/pixel_runs_avx2.cpp, pixel_runs_avx512.cpp), each with that set
// switched on and without fused multiply-add contraction. Every stage does,
// lane by lane, the operations of the scalar code it stands for, in its
// order and precision: FacePointOf and SampleCube's positions, the kernels'
// First, FilterGrid's sums. Nothing here is inline outside this file's own
// namespace, so no function compiled for a wider set is shared with the rest
// of the program.
// No include guard: included once in each of those files.

#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>

#include "sampling/pixel_runs.h"

namespace c2l_runs {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

using DoubleTag = hn::ScalableTag<double>;
using FloatTag = hn::ScalableTag<float>;

// Moves each direction of the run by offset_x across and offset_y down, then multiplies it by m,
// in place in d. Each product is an explicit Mul followed by Adds in the order m0·x + m1·y, then +
// m2·z, so every lane rounds as the scalar turn does.
void Turn(const double (&m)[3][3], double offset_x, double offset_y, RunDirections& d, int count) {
    const DoubleTag dd;
    const size_t lanes = hn::Lanes(dd);
    const auto m00 = hn::Set(dd, m[0][0]), m01 = hn::Set(dd, m[0][1]), m02 = hn::Set(dd, m[0][2]);
    const auto m10 = hn::Set(dd, m[1][0]), m11 = hn::Set(dd, m[1][1]), m12 = hn::Set(dd, m[1][2]);
    const auto m20 = hn::Set(dd, m[2][0]), m21 = hn::Set(dd, m[2][1]), m22 = hn::Set(dd, m[2][2]);
    const auto across = hn::Set(dd, offset_x);
    const auto down = hn::Set(dd, offset_y);
    // Each step loads and stores a full vector. When count is not a multiple of lanes, the last
    // step touches d's arrays up to the next multiple, so they must be at least that long.
    for (size_t i = 0; i < static_cast<size_t>(count); i += lanes) {
        const auto x = hn::Add(hn::Load(dd, d.x + i), across);
        const auto y = hn::Add(hn::Load(dd, d.y + i), down);
        const auto z = hn::Load(dd, d.z + i);
        // x, y and z are all loaded before any store, so the three new components come from the
        // old vector even though they overwrite it in place.
        hn::Store(hn::Add(hn::Add(hn::Mul(m00, x), hn::Mul(m01, y)), hn::Mul(m02, z)), dd, d.x + i);
        hn::Store(hn::Add(hn::Add(hn::Mul(m10, x), hn::Mul(m11, y)), hn::Mul(m12, z)), dd, d.y + i);
        hn::Store(hn::Add(hn::Add(hn::Mul(m20, x), hn::Mul(m21, y)), hn::Mul(m22, z)), dd, d.z + i);
    }
}

// TexelIndex of (1 - a) s / 2: its floor held to 0 .. last (a NaN to 0).
template <class D, class V>
V TexelIndexOf(D d, V p, V last) {
    // The floor stays a double. For example, -0.3 floors to -1 and is raised to 0, and 512.0 on a
    // face of size 512 floors to 512 and is lowered to last, 511. Ge is false for a NaN, so a NaN
    // falls to the zero branch.
    const V floor = hn::Floor(p);
    const V low = hn::IfThenElse(hn::Ge(floor, hn::Zero(d)), floor, hn::Zero(d));
    return hn::IfThenElse(hn::Ge(low, last), last, low);
}

// Finds, for each direction, the cube face it points into and its position on that face in texels.
// It also finds the index of that face's texel (0, 0) in a grid where every face is a block of
// side × side texels carrying border extra texels on each edge.
void CubePositions(const RunDirections& d, int count, int s, int border, bool nearest,
                   RunPositions& out) {
    const DoubleTag dd;
    const hn::Rebind<int32_t, DoubleTag> di;
    const size_t lanes = hn::Lanes(dd);
    // For example, s = 512 and border = 3 give side 518, so one face takes 518 × 518 = 268324
    // texels of the grid.
    const double side = s + 2.0 * border;
    const auto zero = hn::Zero(dd);
    const auto one = hn::Set(dd, 1.0);
    const auto half = hn::Set(dd, 0.5);
    const auto size = hn::Set(dd, static_cast<double>(s));
    const auto last = hn::Set(dd, static_cast<double>(s - 1));
    const auto face_texels = hn::Set(dd, side * side);
    // This is the offset of a face's first interior texel within its own block: border rows down
    // and border texels across. With border = 3 and side = 518, it is 3 · 518 + 3 = 1557.
    const auto corner = hn::Set(dd, border * side + border);
    const auto face = [&](double f) { return hn::Set(dd, f); };
    for (size_t i = 0; i < static_cast<size_t>(count); i += lanes) {
        const auto x = hn::Load(dd, d.x + i);
        const auto y = hn::Load(dd, d.y + i);
        const auto z = hn::Load(dd, d.z + i);
        const auto ax = hn::Abs(x);
        const auto ay = hn::Abs(y);
        const auto az = hn::Abs(z);
        // The dominant axis by strict comparisons in the order X, Y, Z.
        const auto y_over_x = hn::Gt(ay, ax);
        const auto m_xy = hn::IfThenElse(y_over_x, ay, ax);
        const auto z_wins = hn::Gt(az, m_xy);
        const auto m = hn::IfThenElse(z_wins, az, m_xy);
        // Y wins only when it beat X and Z did not then beat it.
        const auto y_wins = hn::AndNot(z_wins, y_over_x);
        // Only the zero direction has a largest magnitude of 0. It is sent to face 1 at its centre
        // rather than divided by zero.
        const auto none = hn::Eq(m, zero);
        const auto x_positive = hn::Gt(x, zero);
        const auto y_positive = hn::Gt(y, zero);
        const auto z_positive = hn::Gt(z, zero);
        // The face table's a_u and a_v numerators and the face, by CubeFace.
        const auto x_u = hn::IfThenElse(x_positive, z, hn::Neg(z));
        // Face numbers are 1 for +X, 0 for -X, 2 for +Y, 3 for -Y, 5 for +Z and 4 for -Z. A zero
        // component counts as negative, because Gt is strict.
        const auto x_face = hn::IfThenElse(x_positive, face(1), face(0));
        const auto y_v = hn::IfThenElse(y_positive, z, hn::Neg(z));
        const auto y_face = hn::IfThenElse(y_positive, face(2), face(3));
        const auto z_u = hn::IfThenElse(z_positive, hn::Neg(x), x);
        const auto z_face = hn::IfThenElse(z_positive, face(5), face(4));
        // u is ±z on an X face, x on a Y face and ∓x on a Z face. v is ±z on a Y face and y
        // otherwise.
        const auto nu = hn::IfThenElse(z_wins, z_u, hn::IfThenElse(y_wins, x, x_u));
        const auto nv = hn::IfThenElse(y_wins, y_v, y);
        auto face_number = hn::IfThenElse(z_wins, z_face, hn::IfThenElse(y_wins, y_face, x_face));
        face_number = hn::IfThenElse(none, face(1), face_number);
        // IfThenElseZero replaces the 0 / 0 of the zero direction with a_u = a_v = 0, the face
        // centre.
        const auto au = hn::IfThenElseZero(hn::Not(none), hn::Div(nu, m));
        const auto av = hn::IfThenElseZero(hn::Not(none), hn::Div(nv, m));
        // face_number holds a small whole number, so the product and sum are exact in double. The
        // demotion then gives the int32 origin. For example, face 2 with the numbers above gives 2
        // · 268324 + 1557 = 538205.
        const auto origin = hn::Add(hn::Mul(face_number, face_texels), corner);
        hn::Store(hn::DemoteTo(di, origin), di, out.origin + i);
        // Maps a_u = 1 to 0 and a_u = -1 to s, so u runs across the face in texels. a_u = 0 on a
        // face of size 512 gives 256.
        const auto su = hn::Mul(hn::Mul(hn::Sub(one, au), half), size);
        const auto sv = hn::Mul(hn::Mul(hn::Sub(one, av), half), size);
        // Nearest stores the texel the position falls in. The other filters store the position
        // less a half, so a texel's centre lands on a whole number: the face centre 256 becomes
        // 255.5, halfway between texels 255 and 256.
        if (nearest) {
            hn::Store(TexelIndexOf(dd, su, last), dd, out.u + i);
            hn::Store(TexelIndexOf(dd, sv, last), dd, out.v + i);
        } else {
            hn::Store(hn::Sub(su, half), dd, out.u + i);
            hn::Store(hn::Sub(sv, half), dd, out.v + i);
        }
    }
}

// The texel a position falls in (FloorIndex), the fraction past it as a float
// (as the kernels' First rounds it), and first, the grid index of the tap
// behind_first texels before that texel on both axes.
template <class Body>
void EachWeightStep(const RunPositions& p, int count, int32_t stride, int behind, RunTaps& out,
                    Body body) {
    // Walks the run one vector of doubles at a time. The float rebind has the same number of
    // lanes, so each step fills lanes floats of every weight row at offset i.
    const DoubleTag dd;
    const hn::Rebind<int32_t, DoubleTag> di;
    const hn::Rebind<float, DoubleTag> df;
    const size_t lanes = hn::Lanes(dd);
    const auto step_back = hn::Set(dd, static_cast<double>(behind));
    const auto row = hn::Set(dd, static_cast<double>(stride));
    for (size_t i = 0; i < static_cast<size_t>(count); i += lanes) {
        const auto pu = hn::Load(dd, p.u + i);
        const auto pv = hn::Load(dd, p.v + i);
        const auto iu = hn::Floor(pu);
        const auto iv = hn::Floor(pv);
        // The fraction past the floor lies in [0, 1). It is taken in double and only then rounded
        // to float, the precision the weight bodies work in.
        const auto tu = hn::DemoteTo(df, hn::Sub(pu, iu));
        const auto tv = hn::DemoteTo(df, hn::Sub(pv, iv));
        const auto origin = hn::PromoteTo(dd, hn::Load(di, p.origin + i));
        // The grid index of the top-left tap is computed in double and then demoted to int32. For
        // example, origin 1557, stride 518, u 10.25, v 20.75 and behind 1 give 1557 + 19 · 518 + 9
        // = 11408, with fractions 0.25 and 0.75.
        const auto first =
            hn::Add(hn::Add(origin, hn::Mul(hn::Sub(iv, step_back), row)), hn::Sub(iu, step_back));
        hn::Store(hn::DemoteTo(di, first), di, out.first + i);
        // The same body fills the across weights from the u fraction and the down weights from the
        // v fraction.
        body(df, i, tu, out.across);
        body(df, i, tv, out.down);
    }
}

// Bilinear starts at the texel the position falls in (behind 0) and writes 1 - t and t. A fraction
// of 0.25 gives 0.75 and 0.25.
void BilinearWeights(const RunPositions& p, int count, int32_t stride, RunTaps& out) {
    EachWeightStep(p, count, stride, 0, out,
                   [](auto df, size_t i, auto t, float(&weights)[kMaxFilterTaps][kRunLength]) {
                       hn::Store(hn::Sub(hn::Set(df, 1.0f), t), df, weights[0] + i);
                       hn::Store(t, df, weights[1] + i);
                   });
}

// The Catmull-Rom weights as BicubicKernel::First writes them.
void BicubicWeights(const RunPositions& p, int count, int32_t stride, RunTaps& out) {
    // Four taps, from one texel before the floor to two after it (behind 1).
    EachWeightStep(
        p, count, stride, 1, out,
        [](auto df, size_t i, auto t, float(&weights)[kMaxFilterTaps][kRunLength]) {
            // The four weights sum to exactly 1 as polynomials. t = 0 gives (0, 1, 0, 0), the
            // floor texel itself. t = 0.5 gives (-0.0625, 0.5625, 0.5625, -0.0625).
            const auto t2 = hn::Mul(t, t);
            const auto t3 = hn::Mul(t2, t);
            const auto c = [&](float value) { return hn::Set(df, value); };
            hn::Store(hn::Sub(hn::Add(hn::Mul(c(-0.5f), t3), t2), hn::Mul(c(0.5f), t)), df,
                      weights[0] + i);
            hn::Store(hn::Add(hn::Sub(hn::Mul(c(1.5f), t3), hn::Mul(c(2.5f), t2)), c(1.0f)), df,
                      weights[1] + i);
            hn::Store(
                hn::Add(hn::Add(hn::Mul(c(-1.5f), t3), hn::Mul(c(2.0f), t2)), hn::Mul(c(0.5f), t)),
                df, weights[2] + i);
            hn::Store(hn::Sub(hn::Mul(c(0.5f), t3), hn::Mul(c(0.5f), t2)), df, weights[3] + i);
        });
}

// angle_polynomials::Estrin11 of c at s, in its order.
template <class D, class V>
V Estrin11(D d, const double (&c)[11], V s) {
    // Evaluates c[0] + c[1] s + … + c[10] s^10 in pairs. The low part holds c[0] .. c[7] with s²
    // and s⁴, and the high part holds c[8] .. c[10], scaled by s⁸.
    const V s2 = hn::Mul(s, s);
    const V s4 = hn::Mul(s2, s2);
    const V s8 = hn::Mul(s4, s4);
    const auto k = [&](int i) { return hn::Set(d, c[i]); };
    const V low = hn::Add(
        hn::Add(hn::Add(k(0), hn::Mul(k(1), s)), hn::Mul(hn::Add(k(2), hn::Mul(k(3), s)), s2)),
        hn::Mul(
            hn::Add(hn::Add(k(4), hn::Mul(k(5), s)), hn::Mul(hn::Add(k(6), hn::Mul(k(7), s)), s2)),
            s4));
    const V high = hn::Add(hn::Add(k(8), hn::Mul(k(9), s)), hn::Mul(k(10), s2));
    return hn::Add(low, hn::Mul(high, s8));
}

// Lanczos3Kernel::First's weight of tap k (m = k - 2) before its division by the sum.
template <int kTap, class D, class V>
V Lanczos3Tap(D d, V t, V sin_t, V sin_third, V cos_third) {
    // x is π (t - m) for taps m = -2 .. 3 about the floor. The weight is 3 sin x sin(x / 3) / x²,
    // the sinc times its window.
    constexpr double kPi = 3.14159265358979323846;
    constexpr double kHalfRoot3 = 0.86602540378443864676;
    constexpr double kCosThird[6] = {-0.5, 0.5, 1, 0.5, -0.5, -1};
    constexpr double kSinThird[6] = {-kHalfRoot3, -kHalfRoot3, 0, kHalfRoot3, kHalfRoot3, 0};
    constexpr int m = kTap - 2;
    const V x = hn::Mul(hn::Set(d, kPi), hn::Sub(t, hn::Set(d, static_cast<double>(m))));
    // sin(πt - πm) is sin(πt) for even m and its negation for odd m, so one sine serves all six
    // taps.
    const V sin_x = m % 2 == 0 ? sin_t : hn::Neg(sin_t);
    // Angle-difference identity: sin(πt/3 - πm/3) from the one sine and cosine of πt/3. The two
    // tables hold cos(mπ/3) and sin(mπ/3) for m = -2 .. 3.
    const V sin_x3 = hn::Sub(hn::Mul(sin_third, hn::Set(d, kCosThird[kTap])),
                             hn::Mul(cos_third, hn::Set(d, kSinThird[kTap])));
    const V ratio = hn::Div(hn::Mul(hn::Mul(hn::Set(d, 3.0), sin_x), sin_x3), hn::Mul(x, x));
    // Near x = 0, which happens only for tap 2 at t = 0, the ratio would be 0 / 0. Its limit, 1,
    // is taken instead.
    return hn::IfThenElse(hn::Lt(hn::Abs(x), hn::Set(d, 1e-9)), hn::Set(d, 1.0), ratio);
}

// Lanczos3Kernel::First's six weights of fraction t along one axis.
template <class D, class V>
void Lanczos3Axis(D d, V t, float (&weights)[kMaxFilterTaps][kRunLength], size_t i) {
    constexpr double kPi = 3.14159265358979323846;
    const hn::Rebind<float, D> df;
    // t lies in [0, 1), so angle stays in [0, π) and third stays in [0, π/3).
    const V angle = hn::Mul(hn::Set(d, kPi), t);
    const V third = hn::Div(hn::Mul(hn::Set(d, kPi), t), hn::Set(d, 3.0));
    const V third_square = hn::Mul(third, third);
    // Each sine is its angle times a polynomial in the angle squared, over kSineOverAngleTerms.
    // The cosine is a polynomial over kCosineTerms.
    const V sin_t =
        hn::Mul(angle, Estrin11(d, angle_polynomials::kSineOverAngleTerms, hn::Mul(angle, angle)));
    const V sin_third =
        hn::Mul(third, Estrin11(d, angle_polynomials::kSineOverAngleTerms, third_square));
    const V cos_third = Estrin11(d, angle_polynomials::kCosineTerms, third_square);
    const V w0 = Lanczos3Tap<0>(d, t, sin_t, sin_third, cos_third);
    const V w1 = Lanczos3Tap<1>(d, t, sin_t, sin_third, cos_third);
    const V w2 = Lanczos3Tap<2>(d, t, sin_t, sin_third, cos_third);
    const V w3 = Lanczos3Tap<3>(d, t, sin_t, sin_third, cos_third);
    const V w4 = Lanczos3Tap<4>(d, t, sin_t, sin_third, cos_third);
    const V w5 = Lanczos3Tap<5>(d, t, sin_t, sin_third, cos_third);
    // The sum is built from zero in tap order. The weights are divided by it in double, so they
    // sum to 1 before the demotion to float.
    const V sum =
        hn::Add(hn::Add(hn::Add(hn::Add(hn::Add(hn::Add(hn::Zero(d), w0), w1), w2), w3), w4), w5);
    hn::Store(hn::DemoteTo(df, hn::Div(w0, sum)), df, weights[0] + i);
    hn::Store(hn::DemoteTo(df, hn::Div(w1, sum)), df, weights[1] + i);
    hn::Store(hn::DemoteTo(df, hn::Div(w2, sum)), df, weights[2] + i);
    hn::Store(hn::DemoteTo(df, hn::Div(w3, sum)), df, weights[3] + i);
    hn::Store(hn::DemoteTo(df, hn::Div(w4, sum)), df, weights[4] + i);
    hn::Store(hn::DemoteTo(df, hn::Div(w5, sum)), df, weights[5] + i);
}

// The windowed sinc's weights as Lanczos3Kernel::First makes them.
void Lanczos3Weights(const RunPositions& p, int count, int32_t stride, RunTaps& out) {
    // Like EachWeightStep with behind 2, except that the fractions stay in double. All six Lanczos
    // weights are worked in double and only their normalized values are rounded to float.
    const DoubleTag dd;
    const hn::Rebind<int32_t, DoubleTag> di;
    const size_t lanes = hn::Lanes(dd);
    const auto step_back = hn::Set(dd, 2.0);
    const auto row = hn::Set(dd, static_cast<double>(stride));
    for (size_t i = 0; i < static_cast<size_t>(count); i += lanes) {
        const auto pu = hn::Load(dd, p.u + i);
        const auto pv = hn::Load(dd, p.v + i);
        const auto iu = hn::Floor(pu);
        const auto iv = hn::Floor(pv);
        const auto origin = hn::PromoteTo(dd, hn::Load(di, p.origin + i));
        const auto first =
            hn::Add(hn::Add(origin, hn::Mul(hn::Sub(iv, step_back), row)), hn::Sub(iu, step_back));
        hn::Store(hn::DemoteTo(di, first), di, out.first + i);
        Lanczos3Axis(dd, hn::Sub(pu, iu), out.across, i);
        Lanczos3Axis(dd, hn::Sub(pv, iv), out.down, i);
    }
}

// ProfileFirst's four weights along one axis: Profile of each tap's distance
// first + k - p, divided by their sum.
template <class D, class V, class Profile>
void ProfileAxis(D d, V first, V p, Profile profile, float (&weights)[kMaxFilterTaps][kRunLength],
                 size_t i) {
    // With first = floor(p) - 1, the distances are -1 - f, -f, 1 - f and 2 - f for the fraction f.
    // For example, p = 10.25 gives -1.25, -0.25, 0.75 and 1.75.
    const hn::Rebind<float, D> df;
    const V w0 = profile(d, hn::Sub(first, p));
    const V w1 = profile(d, hn::Sub(hn::Add(first, hn::Set(d, 1.0)), p));
    const V w2 = profile(d, hn::Sub(hn::Add(first, hn::Set(d, 2.0)), p));
    const V w3 = profile(d, hn::Sub(hn::Add(first, hn::Set(d, 3.0)), p));
    // Dividing by the sum makes the four weights add to 1 even where the profile's own values do
    // not.
    const V sum = hn::Add(hn::Add(hn::Add(hn::Add(hn::Zero(d), w0), w1), w2), w3);
    hn::Store(hn::DemoteTo(df, hn::Div(w0, sum)), df, weights[0] + i);
    hn::Store(hn::DemoteTo(df, hn::Div(w1, sum)), df, weights[1] + i);
    hn::Store(hn::DemoteTo(df, hn::Div(w2, sum)), df, weights[2] + i);
    hn::Store(hn::DemoteTo(df, hn::Div(w3, sum)), df, weights[3] + i);
}

// ProfileFirst for a kernel of four taps whose profile is profile.
template <class Profile>
void ProfileWeights(const RunPositions& p, int count, int32_t stride, RunTaps& out,
                    Profile profile) {
    const DoubleTag dd;
    const hn::Rebind<int32_t, DoubleTag> di;
    const size_t lanes = hn::Lanes(dd);
    const auto one = hn::Set(dd, 1.0);
    const auto row = hn::Set(dd, static_cast<double>(stride));
    for (size_t i = 0; i < static_cast<size_t>(count); i += lanes) {
        const auto pu = hn::Load(dd, p.u + i);
        const auto pv = hn::Load(dd, p.v + i);
        // The first tap is one texel before the floor on both axes, and the taps run to two after
        // it.
        const auto first_u = hn::Sub(hn::Floor(pu), one);
        const auto first_v = hn::Sub(hn::Floor(pv), one);
        const auto origin = hn::PromoteTo(dd, hn::Load(di, p.origin + i));
        hn::Store(hn::DemoteTo(di, hn::Add(hn::Add(origin, hn::Mul(first_v, row)), first_u)), di,
                  out.first + i);
        ProfileAxis(dd, first_u, pu, profile, out.across, i);
        ProfileAxis(dd, first_v, pv, profile, out.down, i);
    }
}

// Spline16Kernel::Profile and MitchellKernel::Profile, both branches worked
// out and the one the scalar code takes kept.
struct Spline16Profile {
    template <class D, class V>
    V operator()(D d, V x) const {
        // Inner gives 1 at 0 and 0 at 1. Outer, in b = a - 1, gives 0 at a = 1 and at a = 2. Both
        // are computed for every lane and one is chosen, and 0 is chosen from |x| = 2 on.
        const V a = hn::Abs(x);
        const V inner = hn::Add(
            hn::Mul(hn::Sub(hn::Mul(hn::Sub(a, hn::Set(d, 9.0 / 5)), a), hn::Set(d, 1.0 / 5)), a),
            hn::Set(d, 1.0));
        const V b = hn::Sub(a, hn::Set(d, 1.0));
        const V outer = hn::Mul(
            hn::Sub(hn::Mul(hn::Add(hn::Mul(hn::Set(d, -1.0 / 3), b), hn::Set(d, 4.0 / 5)), b),
                    hn::Set(d, 7.0 / 15)),
            b);
        return hn::IfThenElse(hn::Lt(a, hn::Set(d, 1.0)), inner,
                              hn::IfThenElseZero(hn::Lt(a, hn::Set(d, 2.0)), outer));
    }
};

struct MitchellProfile {
    template <class D, class V>
    V operator()(D d, V x) const {
        // Inner gives 8/9 at 0 and 1/18 at 1. Outer also gives 1/18 at 1 and 0 at 2, so the two
        // pieces meet. Beyond 2 the profile is 0.
        const V a = hn::Abs(x);
        const V inner = hn::Div(hn::Add(hn::Sub(hn::Mul(hn::Mul(hn::Mul(hn::Set(d, 7.0), a), a), a),
                                                hn::Mul(hn::Mul(hn::Set(d, 12.0), a), a)),
                                        hn::Set(d, 16.0 / 3)),
                                hn::Set(d, 6.0));
        const V outer = hn::Div(
            hn::Add(
                hn::Mul(
                    hn::Sub(hn::Mul(hn::Add(hn::Mul(hn::Set(d, -7.0 / 3), a), hn::Set(d, 12.0)), a),
                            hn::Set(d, 20.0)),
                    a),
                hn::Set(d, 32.0 / 3)),
            hn::Set(d, 6.0));
        return hn::IfThenElse(hn::Lt(a, hn::Set(d, 1.0)), inner,
                              hn::IfThenElseZero(hn::Lt(a, hn::Set(d, 2.0)), outer));
    }
};

void Spline16Weights(const RunPositions& p, int count, int32_t stride, RunTaps& out) {
    ProfileWeights(p, count, stride, out, Spline16Profile{});
}

void MitchellWeights(const RunPositions& p, int count, int32_t stride, RunTaps& out) {
    ProfileWeights(p, count, stride, out, MitchellProfile{});
}

// Lagrange9Kernel::First: the quadratic through the nearest texel and its
// neighbours, in floats.
void Lagrange9Weights(const RunPositions& p, int count, int32_t stride, RunTaps& out) {
    // Taps are the nearest texel n = floor(p + 0.5) and one each side. The offset s = p - n lies
    // in [-0.5, 0.5).
    const DoubleTag dd;
    const hn::Rebind<int32_t, DoubleTag> di;
    const hn::Rebind<float, DoubleTag> df;
    const size_t lanes = hn::Lanes(dd);
    const auto half = hn::Set(dd, 0.5);
    const auto one = hn::Set(dd, 1.0);
    const auto row = hn::Set(dd, static_cast<double>(stride));
    const auto one_f = hn::Set(df, 1.0f);
    const auto two_f = hn::Set(df, 2.0f);
    for (size_t i = 0; i < static_cast<size_t>(count); i += lanes) {
        const auto pu = hn::Load(dd, p.u + i);
        const auto pv = hn::Load(dd, p.v + i);
        const auto nu = hn::Floor(hn::Add(pu, half));
        const auto nv = hn::Floor(hn::Add(pv, half));
        const auto origin = hn::PromoteTo(dd, hn::Load(di, p.origin + i));
        hn::Store(hn::DemoteTo(di, hn::Add(hn::Add(origin, hn::Mul(hn::Sub(nv, one), row)),
                                           hn::Sub(nu, one))),
                  di, out.first + i);
        // The offsets are rounded to float before the weights are formed, so the weights are
        // worked in float.
        const auto su = hn::DemoteTo(df, hn::Sub(pu, nu));
        const auto sv = hn::DemoteTo(df, hn::Sub(pv, nv));
        // The weights s(s - 1)/2, 1 - s² and s(s + 1)/2 are the quadratic through taps -1, 0 and 1
        // at s. s = 0 gives (0, 1, 0), and s = 0.5 gives (-0.125, 0.75, 0.375).
        hn::Store(hn::Div(hn::Mul(su, hn::Sub(su, one_f)), two_f), df, out.across[0] + i);
        hn::Store(hn::Sub(one_f, hn::Mul(su, su)), df, out.across[1] + i);
        hn::Store(hn::Div(hn::Mul(su, hn::Add(su, one_f)), two_f), df, out.across[2] + i);
        hn::Store(hn::Div(hn::Mul(sv, hn::Sub(sv, one_f)), two_f), df, out.down[0] + i);
        hn::Store(hn::Sub(one_f, hn::Mul(sv, sv)), df, out.down[1] + i);
        hn::Store(hn::Div(hn::Mul(sv, hn::Add(sv, one_f)), two_f), df, out.down[2] + i);
    }
}

// FilterGrid over texels of 4 bytes: each row's taps summed across, then the
// rows summed down, channel by channel. An 8-bit pass writes red, green and
// blue, so alpha is not summed (c[3] is left as it was).
void ReadBytes(const RunGrid& grid, const RunTaps& taps, int tap_count, int count, RunValues& out) {
    // Steps by a vector of floats. Its int32 rebind has as many lanes, so each lane gathers its
    // own pixel's taps.
    const FloatTag df;
    const hn::RebindToSigned<FloatTag> di;
    const size_t lanes = hn::Lanes(df);
    const int32_t* texels = static_cast<const int32_t*>(grid.texels);
    const auto byte = hn::Set(di, 0xFF);
    for (size_t i = 0; i < static_cast<size_t>(count); i += lanes) {
        const auto first = hn::Load(di, taps.first + i);
        auto r = hn::Zero(df), g = hn::Zero(df), b = hn::Zero(df);
        for (int j = 0; j < tap_count; ++j) {
            // Each tap row lies grid.stride texels below the previous one, counted from each
            // lane's own first.
            const auto row = hn::Add(first, hn::Set(di, j * grid.stride));
            auto line_r = hn::Zero(df), line_g = hn::Zero(df), line_b = hn::Zero(df);
            for (int k = 0; k < tap_count; ++k) {
                // Takes red from the lowest byte, green from the next and blue from the one above.
                // A texel whose bytes from the lowest up are 64, 128 and 192 gives 64, 128 and
                // 192.
                const auto texel = hn::GatherIndex(di, texels, hn::Add(row, hn::Set(di, k)));
                const auto w = hn::Load(df, taps.across[k] + i);
                line_r = hn::Add(line_r, hn::Mul(w, hn::ConvertTo(df, hn::And(texel, byte))));
                line_g = hn::Add(
                    line_g, hn::Mul(w, hn::ConvertTo(df, hn::And(hn::ShiftRight<8>(texel), byte))));
                line_b = hn::Add(
                    line_b,
                    hn::Mul(w, hn::ConvertTo(df, hn::And(hn::ShiftRight<16>(texel), byte))));
            }
            const auto w = hn::Load(df, taps.down[j] + i);
            r = hn::Add(r, hn::Mul(w, line_r));
            g = hn::Add(g, hn::Mul(w, line_g));
            b = hn::Add(b, hn::Mul(w, line_b));
        }
        hn::Store(r, df, out.c[0] + i);
        hn::Store(g, df, out.c[1] + i);
        hn::Store(b, df, out.c[2] + i);
    }
}

// The same over texels of 4 floats, every channel (one gather a channel).
void ReadFloats(const RunGrid& grid, const RunTaps& taps, int tap_count, int count,
                RunValues& out) {
    // Each texel is four consecutive floats. Indices are texel indices times 4, plus 0 .. 3 for
    // the channel.
    const FloatTag df;
    const hn::RebindToSigned<FloatTag> di;
    const size_t lanes = hn::Lanes(df);
    const float* texels = static_cast<const float*>(grid.texels);
    const auto next = hn::Set(di, 1);
    for (size_t i = 0; i < static_cast<size_t>(count); i += lanes) {
        // Shifting left by 2 multiplies each lane's first tap by 4, from texels to floats.
        const auto first = hn::ShiftLeft<2>(hn::Load(di, taps.first + i));
        auto r = hn::Zero(df), g = hn::Zero(df), b = hn::Zero(df), a = hn::Zero(df);
        for (int j = 0; j < tap_count; ++j) {
            // A row of taps lies 4 · grid.stride floats below the previous one.
            const auto row = hn::Add(first, hn::Set(di, 4 * j * grid.stride));
            auto line_r = hn::Zero(df), line_g = hn::Zero(df), line_b = hn::Zero(df),
                 line_a = hn::Zero(df);
            for (int k = 0; k < tap_count; ++k) {
                const auto w = hn::Load(df, taps.across[k] + i);
                const auto at_r = hn::Add(row, hn::Set(di, 4 * k));
                const auto at_g = hn::Add(at_r, next);
                const auto at_b = hn::Add(at_g, next);
                const auto at_a = hn::Add(at_b, next);
                line_r = hn::Add(line_r, hn::Mul(w, hn::GatherIndex(df, texels, at_r)));
                line_g = hn::Add(line_g, hn::Mul(w, hn::GatherIndex(df, texels, at_g)));
                line_b = hn::Add(line_b, hn::Mul(w, hn::GatherIndex(df, texels, at_b)));
                line_a = hn::Add(line_a, hn::Mul(w, hn::GatherIndex(df, texels, at_a)));
            }
            const auto w = hn::Load(df, taps.down[j] + i);
            r = hn::Add(r, hn::Mul(w, line_r));
            g = hn::Add(g, hn::Mul(w, line_g));
            b = hn::Add(b, hn::Mul(w, line_b));
            a = hn::Add(a, hn::Mul(w, line_a));
        }
        hn::Store(r, df, out.c[0] + i);
        hn::Store(g, df, out.c[1] + i);
        hn::Store(b, df, out.c[2] + i);
        hn::Store(a, df, out.c[3] + i);
    }
}

// RoundedByte: held to 0 .. 255 (a NaN to 0), plus a half, truncated.
void RoundedBytes(const RunValues& values, int count, RunBytes& out) {
    // Works on the three colour rows only, and leaves out.c[3] unset.
    const FloatTag df;
    const hn::RebindToSigned<FloatTag> di;
    const size_t lanes = hn::Lanes(df);
    const auto zero = hn::Zero(df);
    const auto top = hn::Set(df, 255.0f);
    const auto half = hn::Set(df, 0.5f);
    for (int c = 0; c < 3; ++c) {
        for (size_t i = 0; i < static_cast<size_t>(count); i += lanes) {
            const auto value = hn::Load(df, values.c[c] + i);
            // Ge and Lt are false for a NaN, so a NaN takes the zero branch and stays below the
            // top.
            const auto low = hn::IfThenElse(hn::Ge(value, zero), value, zero);
            const auto held = hn::IfThenElse(hn::Lt(low, top), low, top);
            // After the clamp, the value is non-negative, so ConvertTo's truncation after adding a
            // half rounds halves up. For example, 127.5 gives 128, 254.7 gives 255, and -3 gives
            // 0.
            hn::Store(hn::ConvertTo(di, hn::Add(held, half)), di, out.c[c] + i);
        }
    }
}

}  // namespace

// The stages of this file's instruction set.
inline const PixelRunStages& Stages(const char* name) {
    // Built on the first call and kept. The entries fill PixelRunStages in its members' order, and
    // name is taken from that first call. Each instruction set's namespace has its own copy.
    static const PixelRunStages stages = {name,
                                          Turn,
                                          CubePositions,
                                          BilinearWeights,
                                          BicubicWeights,
                                          Lanczos3Weights,
                                          Lagrange9Weights,
                                          Spline16Weights,
                                          MitchellWeights,
                                          ReadBytes,
                                          ReadFloats,
                                          RoundedBytes};
    return stages;
}

}  // namespace HWY_NAMESPACE
}  // namespace c2l_runs
