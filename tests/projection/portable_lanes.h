// A lane kit of plain arrays for the sampler's lane template: the same operations the
// AVX2 and AVX-512 kits give, written with ordinary scalar arithmetic, so the shared
// lane code (margins, hand-back to the scalar sampler, partial vectors, the face table)
// runs on any processor. Sine and cosine are the C library's, moved by kNudgeUlps ulps
// to stand for a vector kit's that far from them (Highway's 3-ulp functions are up to
// 4 ulps away); the margins are those of a 3-ulp kit, as the vector paths use.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

template <int N, int kNudgeUlps = 0>
struct PortableLanes {
    static constexpr int kLanes = N;
    static constexpr int kTrigUlps = 3;  // Highway's
    struct D {
        double v[N];
    };
    struct M {
        bool v[N];
    };

    template <class F>
    static D Map(F f) {
        D r;
        for (int i = 0; i < N; ++i) r.v[i] = f(i);
        return r;
    }
    template <class F>
    static M Test(F f) {
        M r;
        for (int i = 0; i < N; ++i) r.v[i] = f(i);
        return r;
    }
    static uint64_t BitsOf(double a) { return std::bit_cast<uint64_t>(a); }
    static double Nudged(double a) {
        const double toward = kNudgeUlps > 0 ? std::numeric_limits<double>::infinity()
                                             : -std::numeric_limits<double>::infinity();
        for (int i = 0; i < (kNudgeUlps > 0 ? kNudgeUlps : -kNudgeUlps); ++i) {
            a = std::nextafter(a, toward);
        }
        return a;
    }

    static D Set(double a) {
        return Map([&](int) { return a; });
    }
    static D LaneNumbers() {
        return Map([](int i) { return static_cast<double>(i); });
    }
    static D Add(D a, D b) {
        return Map([&](int i) { return a.v[i] + b.v[i]; });
    }
    static D Sub(D a, D b) {
        return Map([&](int i) { return a.v[i] - b.v[i]; });
    }
    static D Mul(D a, D b) {
        return Map([&](int i) { return a.v[i] * b.v[i]; });
    }
    static D Div(D a, D b) {
        return Map([&](int i) { return a.v[i] / b.v[i]; });
    }
    // a * b - c with one rounding (std::fma is exact on every processor).
    static D FmaSub(D a, D b, D c) {
        return Map([&](int i) { return std::fma(a.v[i], b.v[i], -c.v[i]); });
    }
    static D Neg(D a) {
        return Map([&](int i) { return -a.v[i]; });
    }
    static D Abs(D a) {
        return Map([&](int i) { return std::fabs(a.v[i]); });
    }
    static D PowerOfTwoBelow(D a) {
        return Map([&](int i) {
            return std::bit_cast<double>(BitsOf(a.v[i]) & uint64_t{0x7FF0000000000000});
        });
    }
    static D RoundToFloat(D a) {
        return Map([&](int i) { return static_cast<double>(static_cast<float>(a.v[i])); });
    }
    static D Trunc(D a) {
        return Map([&](int i) { return std::trunc(a.v[i]); });
    }
    static D Sin(D a) {
        return Map([&](int i) { return Nudged(std::sin(a.v[i])); });
    }
    static D Cos(D a) {
        return Map([&](int i) { return Nudged(std::cos(a.v[i])); });
    }

    static M None() {
        return Test([](int) { return false; });
    }
    // Ordered comparisons: false when either side is a NaN, as in the vector kits.
    static M Gt(D a, D b) {
        return Test([&](int i) { return a.v[i] > b.v[i]; });
    }
    static M Ge(D a, D b) {
        return Test([&](int i) { return a.v[i] >= b.v[i]; });
    }
    static M Eq(D a, D b) {
        return Test([&](int i) { return a.v[i] == b.v[i]; });
    }
    static M And(M a, M b) {
        return Test([&](int i) { return a.v[i] && b.v[i]; });
    }
    static M Or(M a, M b) {
        return Test([&](int i) { return a.v[i] || b.v[i]; });
    }
    static M AndNot(M a, M b) {
        return Test([&](int i) { return a.v[i] && !b.v[i]; });
    }
    static D Select(M m, D if_set, D if_clear) {
        return Map([&](int i) { return m.v[i] ? if_set.v[i] : if_clear.v[i]; });
    }
    // Lanes where ((bit pattern of v) + add) & mask <= limit.
    static M LowBitsAtMost(D v, int64_t add, int64_t mask, int64_t limit) {
        return Test([&](int i) {
            const uint64_t low =
                (BitsOf(v.v[i]) + static_cast<uint64_t>(add)) & static_cast<uint64_t>(mask);
            return low <= static_cast<uint64_t>(limit);
        });
    }
    static unsigned Bits(M m) {
        unsigned bits = 0;
        for (int i = 0; i < N; ++i) bits |= m.v[i] ? 1u << i : 0u;
        return bits;
    }

    // Integer-valued lanes to int32 and int64, by truncation as the vector conversions do.
    static void StoreInt32(D v, int32_t* out) {
        for (int i = 0; i < N; ++i) out[i] = static_cast<int32_t>(v.v[i]);
    }
    static void StoreInt64(D v, int64_t* out) {
        for (int i = 0; i < N; ++i) out[i] = static_cast<int64_t>(v.v[i]);
    }
};
