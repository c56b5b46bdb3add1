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

void Turn(const double (&m)[3][3], RunDirections& d, int count) {
    const DoubleTag dd;
    const size_t lanes = hn::Lanes(dd);
    const auto m00 = hn::Set(dd, m[0][0]), m01 = hn::Set(dd, m[0][1]), m02 = hn::Set(dd, m[0][2]);
    const auto m10 = hn::Set(dd, m[1][0]), m11 = hn::Set(dd, m[1][1]), m12 = hn::Set(dd, m[1][2]);
    const auto m20 = hn::Set(dd, m[2][0]), m21 = hn::Set(dd, m[2][1]), m22 = hn::Set(dd, m[2][2]);
    for (size_t i = 0; i < static_cast<size_t>(count); i += lanes) {
        const auto x = hn::Load(dd, d.x + i);
        const auto y = hn::Load(dd, d.y + i);
        const auto z = hn::Load(dd, d.z + i);
        hn::Store(hn::Add(hn::Add(hn::Mul(m00, x), hn::Mul(m01, y)), hn::Mul(m02, z)), dd, d.x + i);
        hn::Store(hn::Add(hn::Add(hn::Mul(m10, x), hn::Mul(m11, y)), hn::Mul(m12, z)), dd, d.y + i);
        hn::Store(hn::Add(hn::Add(hn::Mul(m20, x), hn::Mul(m21, y)), hn::Mul(m22, z)), dd, d.z + i);
    }
}

// TexelIndex of (1 - a) s / 2: its floor held to 0 .. last (a NaN to 0).
template <class D, class V>
V TexelIndexOf(D d, V p, V last) {
    const V floor = hn::Floor(p);
    const V low = hn::IfThenElse(hn::Ge(floor, hn::Zero(d)), floor, hn::Zero(d));
    return hn::IfThenElse(hn::Ge(low, last), last, low);
}

void CubePositions(const RunDirections& d, int count, int s, int border, bool nearest,
                   RunPositions& out) {
    const DoubleTag dd;
    const hn::Rebind<int32_t, DoubleTag> di;
    const size_t lanes = hn::Lanes(dd);
    const double side = s + 2.0 * border;
    const auto zero = hn::Zero(dd);
    const auto one = hn::Set(dd, 1.0);
    const auto half = hn::Set(dd, 0.5);
    const auto size = hn::Set(dd, static_cast<double>(s));
    const auto last = hn::Set(dd, static_cast<double>(s - 1));
    const auto face_texels = hn::Set(dd, side * side);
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
        const auto y_wins = hn::AndNot(z_wins, y_over_x);
        const auto none = hn::Eq(m, zero);
        const auto x_positive = hn::Gt(x, zero);
        const auto y_positive = hn::Gt(y, zero);
        const auto z_positive = hn::Gt(z, zero);
        // The face table's a_u and a_v numerators and the face, by CubeFace.
        const auto x_u = hn::IfThenElse(x_positive, z, hn::Neg(z));
        const auto x_face = hn::IfThenElse(x_positive, face(1), face(0));
        const auto y_v = hn::IfThenElse(y_positive, z, hn::Neg(z));
        const auto y_face = hn::IfThenElse(y_positive, face(2), face(3));
        const auto z_u = hn::IfThenElse(z_positive, hn::Neg(x), x);
        const auto z_face = hn::IfThenElse(z_positive, face(5), face(4));
        const auto nu = hn::IfThenElse(z_wins, z_u, hn::IfThenElse(y_wins, x, x_u));
        const auto nv = hn::IfThenElse(y_wins, y_v, y);
        auto face_number = hn::IfThenElse(z_wins, z_face, hn::IfThenElse(y_wins, y_face, x_face));
        face_number = hn::IfThenElse(none, face(1), face_number);
        const auto au = hn::IfThenElseZero(hn::Not(none), hn::Div(nu, m));
        const auto av = hn::IfThenElseZero(hn::Not(none), hn::Div(nv, m));
        const auto origin = hn::Add(hn::Mul(face_number, face_texels), corner);
        hn::Store(hn::DemoteTo(di, origin), di, out.origin + i);
        const auto su = hn::Mul(hn::Mul(hn::Sub(one, au), half), size);
        const auto sv = hn::Mul(hn::Mul(hn::Sub(one, av), half), size);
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
        const auto tu = hn::DemoteTo(df, hn::Sub(pu, iu));
        const auto tv = hn::DemoteTo(df, hn::Sub(pv, iv));
        const auto origin = hn::PromoteTo(dd, hn::Load(di, p.origin + i));
        const auto first =
            hn::Add(hn::Add(origin, hn::Mul(hn::Sub(iv, step_back), row)), hn::Sub(iu, step_back));
        hn::Store(hn::DemoteTo(di, first), di, out.first + i);
        body(df, i, tu, out.across);
        body(df, i, tv, out.down);
    }
}

void BilinearWeights(const RunPositions& p, int count, int32_t stride, RunTaps& out) {
    EachWeightStep(p, count, stride, 0, out,
                   [](auto df, size_t i, auto t, float(&weights)[kMaxFilterTaps][kRunLength]) {
                       hn::Store(hn::Sub(hn::Set(df, 1.0f), t), df, weights[0] + i);
                       hn::Store(t, df, weights[1] + i);
                   });
}

// The Catmull-Rom weights as BicubicKernel::First writes them.
void BicubicWeights(const RunPositions& p, int count, int32_t stride, RunTaps& out) {
    EachWeightStep(
        p, count, stride, 1, out,
        [](auto df, size_t i, auto t, float(&weights)[kMaxFilterTaps][kRunLength]) {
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

// FilterGrid over texels of 4 bytes: each row's taps summed across, then the
// rows summed down, channel by channel. An 8-bit pass writes red, green and
// blue, so alpha is not summed (c[3] is left as it was).
void ReadBytes(const RunGrid& grid, const RunTaps& taps, int tap_count, int count, RunValues& out) {
    const FloatTag df;
    const hn::RebindToSigned<FloatTag> di;
    const size_t lanes = hn::Lanes(df);
    const int32_t* texels = static_cast<const int32_t*>(grid.texels);
    const auto byte = hn::Set(di, 0xFF);
    for (size_t i = 0; i < static_cast<size_t>(count); i += lanes) {
        const auto first = hn::Load(di, taps.first + i);
        auto r = hn::Zero(df), g = hn::Zero(df), b = hn::Zero(df);
        for (int j = 0; j < tap_count; ++j) {
            const auto row = hn::Add(first, hn::Set(di, j * grid.stride));
            auto line_r = hn::Zero(df), line_g = hn::Zero(df), line_b = hn::Zero(df);
            for (int k = 0; k < tap_count; ++k) {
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
    const FloatTag df;
    const hn::RebindToSigned<FloatTag> di;
    const size_t lanes = hn::Lanes(df);
    const float* texels = static_cast<const float*>(grid.texels);
    const auto next = hn::Set(di, 1);
    for (size_t i = 0; i < static_cast<size_t>(count); i += lanes) {
        const auto first = hn::ShiftLeft<2>(hn::Load(di, taps.first + i));
        auto r = hn::Zero(df), g = hn::Zero(df), b = hn::Zero(df), a = hn::Zero(df);
        for (int j = 0; j < tap_count; ++j) {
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
    const FloatTag df;
    const hn::RebindToSigned<FloatTag> di;
    const size_t lanes = hn::Lanes(df);
    const auto zero = hn::Zero(df);
    const auto top = hn::Set(df, 255.0f);
    const auto half = hn::Set(df, 0.5f);
    for (int c = 0; c < 3; ++c) {
        for (size_t i = 0; i < static_cast<size_t>(count); i += lanes) {
            const auto value = hn::Load(df, values.c[c] + i);
            const auto low = hn::IfThenElse(hn::Ge(value, zero), value, zero);
            const auto held = hn::IfThenElse(hn::Lt(low, top), low, top);
            hn::Store(hn::ConvertTo(di, hn::Add(held, half)), di, out.c[c] + i);
        }
    }
}

}  // namespace

// The stages of this file's instruction set.
inline const PixelRunStages& Stages(const char* name) {
    static const PixelRunStages stages = {name,           Turn,      CubePositions, BilinearWeights,
                                          BicubicWeights, ReadBytes, ReadFloats,    RoundedBytes};
    return stages;
}

}  // namespace HWY_NAMESPACE
}  // namespace c2l_runs
