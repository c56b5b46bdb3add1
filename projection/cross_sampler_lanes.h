// The cube-cross sampler written once for any vector width: templates over a lane kit L
// (double vectors L::D, lane masks L::M and the handful of operations used below).
// Included only by the per-instruction-set files, which compile it with their
// instruction set switched on, and by the tests, which run it with a portable kit of
// plain arrays on any processor. Everything here lives in an unnamed namespace, so no
// copy built for one instruction set can end up linked into code built for another.
//
// Exactness. CrossSample holds its intermediates in long double (64-bit significand)
// and calls the C library's sin and cos; the lanes use double (53 bits) and the kit's
// vector sin and cos, within L::kTrigUlps ulps of the true value (Highway's 3, SLEEF's
// 1). They still agree bit for bit: what the two evaluations share are
// single-precision values (lon, lat, vx, vy, vz, a_u, a_v) and truncated indices, and
// each lane checks that its double value lies far enough from the point where that
// rounding or truncation could go the other way. A lane that fails a check is marked
// uncertain and recomputed with the scalar CrossSample. Step by step:
//
//  1. lon, lat = MapRange(x, 0, W - 1, 0, -360) and MapRange(y, 0, H - 1, 0, 180).
//     The differences (x - 0, W - 1 - 0, -360 - 0) and the sum (+ 0) are exact; the
//     quotient and the product round. The double value is within 3 ulps of the exact
//     one and the long double value within 2^-62 of it (relative), so both round to the
//     same float unless the double value is within MidpointUlps ulps of a midpoint
//     between two floats (NearFloatMidpoint).
//  2. Degrees to radians, float angle a times the double constant c: long double rounds
//     the exact 77-bit product to 64 bits and that to 53 (double rounding); the lane
//     rounds once, p = a * c, and recovers the exact error e = fma(a, c, -p). The two
//     differ only when the 64-bit rounding lands exactly on a midpoint of the 53-bit
//     grid, which needs |e| >= (1 - 2^-11) x half an ulp of p, or p a power of two
//     (whose grid below is finer). NearDoubleMidpoint marks those lanes, with |e| >=
//     (1 - 2^-10) x half an ulp for margin; past it the lane's sine and cosine
//     arguments are the scalar's, bit for bit.
//  3. Sine and cosine: the kit's within u = L::kTrigUlps ulps of the true value, the C
//     library's within 1. vx and vz are products rounded once (lane) or to 64 and then
//     53 bits (scalar), vy is the cosine itself; lane and scalar doubles differ by at
//     most 4u + 6 ulps (two factors, each u + 1 ulps of a factor apart, up to 2 ulps of
//     the product each, and the roundings), 10 for SLEEF and 18 for Highway, far inside
//     MidpointUlps (25 times that, to a power of two), so the midpoint test of step 1 on
//     the value about to be rounded to float settles each component.
//  4. Dominant axis and face: comparisons of floats, exact in any precision.
//  5. a_u, a_v: a quotient of two floats rounded to float. Rounding the exact quotient
//     to 53 or to 64 bits first and then to 24 gives the correctly rounded quotient
//     either way (both exceed 2 x 24 + 2 bits, where double rounding of a quotient is
//     innocuous), so lane and scalar agree without a check.
//  6. u, v = truncate(MapRange(a, 1, -1, 0, s - 1, clamp)) = truncate((a - 1) / -2 *
//     (s - 1) + 0). The division by -2 and the + 0 are exact; a - 1 and the product may
//     round. |a| <= 1 keeps the value inside [0, s - 1], so the clamp only matters for a
//     NaN (a zero direction, which never occurs) and for s = 0 (target 0 to -1), where
//     every value becomes 0 in both. Otherwise lane and scalar values are a few ulps
//     apart and truncate alike unless the lane value is within (s - 1) x 2^-40 of an
//     integer; such a lane is uncertain unless both roundings were in fact exact (a - 1
//     checked by Fast2Sum, the product by fma), when lane and scalar hold the same value.
//  7. sx = u + c s, sy = v + r s and the byte offsets: integers, exact in double.
#pragma once

#include <cstdint>

#include "projection/cross_sampler.h"
#include "projection/cross_sampler_paths.h"

namespace {

// How close, in ulps of the double value, a value may come to a float rounding midpoint
// before its lane is recomputed: lane and scalar differ by at most 4u + 6 ulps for a kit
// whose sine and cosine are within u ulps (step 3); the margin is 25 times that, rounded
// up to a power of two: 256 for SLEEF's 1 ulp, 512 for Highway's 3.
constexpr int64_t MidpointUlps(int trig_ulps) {
    int64_t margin = 1;
    while (margin < 25 * (4 * trig_ulps + 6)) {
        margin *= 2;
    }
    return margin;
}
static_assert(MidpointUlps(1) == 256 && MidpointUlps(3) == 512);
constexpr double kDegreesToRadians = 0.017453292519943295;

// Values that are the same for every pixel of a row, formed as CrossSample forms them.
struct RowConstants {
    float lon_from_high;  // W - 1
    float lat_from_high;  // H - 1
    float edge;           // s - 1, the top of the face index range
    double face_size;     // s
    bool check_indices;   // edge > 0: with edge <= 0 every index is exactly 0
    // 1/2 - edge x 2^-40: an index value whose fraction f has |f - 1/2| at least this
    // lies within edge x 2^-40 of an integer, which is at least 2^-40 of the value.
    double near_integer;
};

template <class L>
struct MapRangeSteps {
    typename L::D difference;  // value - fromLow
    typename L::D quotient;    // t = difference / (fromHigh - fromLow)
    typename L::D product;     // t x (toHigh - toLow)
    typename L::D result;      // product + toLow
};

// MapRange's steps, unclamped: difference, quotient, product, sum. Every call below passes
// bounds whose differences (fromHigh - fromLow, toHigh - toLow) are exact in double.
template <class L>
MapRangeSteps<L> MapRangeLanes(typename L::D value, float from_low, float from_high, float to_low,
                               float to_high) {
    MapRangeSteps<L> steps;
    steps.difference = L::Sub(value, L::Set(from_low));
    steps.quotient = L::Div(steps.difference, L::Set(static_cast<double>(from_high) - from_low));
    steps.product = L::Mul(steps.quotient, L::Set(static_cast<double>(to_high) - to_low));
    steps.result = L::Add(steps.product, L::Set(to_low));
    return steps;
}

// Lanes whose value might round to a different float when a few ulps away: within
// MidpointUlps of a midpoint between two floats. Rounding to float keeps the top 24 of
// the 53 significand bits, so the low 29 bits say where the value lies between two
// floats, in ulps of the value: 2^28 is the midpoint. Adding 2^28 + MidpointUlps and
// keeping 29 bits maps [2^28 - K, 2^28 + K] to [0, 2K] and everything else above it.
// This holds for every value above the smallest normal float (2^-126); the values here
// are 0 (low bits 0, never marked) or of magnitude above 10^-33: the angles are at
// least 360 / (W - 1) degrees, and no double angle of the range lies closer than
// 6 x 10^-17 to a zero of its sine or cosine, so neither the cosine nor the products do.
template <class L>
typename L::M NearFloatMidpoint(typename L::D value) {
    constexpr int64_t kUlps = MidpointUlps(L::kTrigUlps);
    return L::LowBitsAtMost(value, (int64_t{1} << 28) + kUlps, (int64_t{1} << 29) - 1, 2 * kUlps);
}

// Lanes where rounding the exact product p + e first to 64 bits and then to 53 could
// give something else than p: p + e close to a midpoint of the 53-bit grid (|e| near half
// an ulp of p), or p a power of two. An exact product (e = 0) is never marked.
template <class L>
typename L::M NearDoubleMidpoint(typename L::D p, typename L::D e) {
    using D = typename L::D;
    const D magnitude = L::Abs(p);
    const D power_below = L::PowerOfTwoBelow(magnitude);
    const D threshold = L::Mul(power_below, L::Set(0x1p-53 * (1.0 - 0x1p-10)));
    const D error = L::Abs(e);
    return L::And(L::Gt(error, L::Set(0.0)),
                  L::Or(L::Ge(error, threshold), L::Eq(magnitude, power_below)));
}

// The angle in degrees (a float) times the degrees-to-radians constant, as a double.
template <class L>
typename L::D Radians(typename L::D degrees, typename L::M& uncertain) {
    const typename L::D c = L::Set(kDegreesToRadians);
    const typename L::D p = L::Mul(degrees, c);
    uncertain = L::Or(uncertain, NearDoubleMidpoint<L>(p, L::FmaSub(degrees, c, p)));
    return p;
}

// A value about to be stored as a float, checked and rounded.
template <class L>
typename L::D StoredFloat(typename L::D value, typename L::M& uncertain) {
    uncertain = L::Or(uncertain, NearFloatMidpoint<L>(value));
    return L::RoundToFloat(value);
}

// truncate(MapRange(a, 1, -1, 0, s - 1, clamp)): the index across or down a face.
template <class L>
typename L::D FaceIndex(typename L::D a, const RowConstants& k, typename L::M& uncertain) {
    using D = typename L::D;
    const D zero = L::Set(0.0);
    const D edge = L::Set(k.edge);
    const MapRangeSteps<L> steps = MapRangeLanes<L>(a, 1, -1, 0, k.edge);
    // The clamp, upper end first, lower end last (a NaN fails the lower test).
    D r = L::Select(L::Gt(steps.result, edge), edge, steps.result);
    r = L::Select(L::Ge(r, zero), r, zero);
    const D index = L::Trunc(r);
    if (k.check_indices) {
        // Fast2Sum of -1 and a (|a| <= 1): the exact error of the difference a - 1.
        const D difference_error = L::Sub(a, L::Add(steps.difference, L::Set(1.0)));
        // The quotient by -2 is exact; fma gives the exact error of the product.
        const D product_error = L::FmaSub(steps.quotient, edge, steps.product);
        const typename L::M exact =
            L::And(L::Eq(difference_error, zero), L::Eq(product_error, zero));
        const D fraction_from_half = L::Abs(L::Sub(L::Sub(r, index), L::Set(0.5)));
        const typename L::M near_integer = L::Ge(fraction_from_half, L::Set(k.near_integer));
        uncertain = L::Or(uncertain, L::AndNot(near_integer, exact));
    }
    return index;
}

// A vector of directions as formed by the trigonometry, each component before its
// rounding to float, and the lanes already found uncertain on the way.
template <class L>
struct DirectionLanes {
    typename L::D vx;
    typename L::D vy;
    typename L::D vz;
    typename L::M uncertain;
};

// Steps 1 to 3 for one vector of pixels: x holds their columns, y their row.
template <class L>
DirectionLanes<L> DirectionOf(typename L::D x, typename L::D y, const RowConstants& k) {
    using D = typename L::D;
    DirectionLanes<L> direction;
    direction.uncertain = L::None();

    // Longitude and polar angle in degrees, stored as floats.
    const D lon = StoredFloat<L>(MapRangeLanes<L>(x, 0, k.lon_from_high, 0, -360).result,
                                 direction.uncertain);
    const D lat =
        StoredFloat<L>(MapRangeLanes<L>(y, 0, k.lat_from_high, 0, 180).result, direction.uncertain);
    const D lon_radians = Radians<L>(lon, direction.uncertain);
    const D lat_radians = Radians<L>(lat, direction.uncertain);

    // Five evaluations, the sine of the polar angle twice.
    direction.vx = L::Mul(L::Cos(lon_radians), L::Sin(lat_radians));
    direction.vy = L::Cos(lat_radians);
    direction.vz = L::Mul(L::Sin(lon_radians), L::Sin(lat_radians));
    return direction;
}

template <class L>
struct PixelLanes {
    typename L::D face;
    typename L::D sx;
    typename L::D sy;
    typename L::M uncertain;
};

// Steps 4 to 7: from the direction to the face and the source pixel.
template <class L>
PixelLanes<L> PixelsOf(const DirectionLanes<L>& direction, const RowConstants& k, bool want_face) {
    using D = typename L::D;
    using M = typename L::M;
    M uncertain = direction.uncertain;
    const D vx = StoredFloat<L>(direction.vx, uncertain);
    const D vy = StoredFloat<L>(direction.vy, uncertain);
    const D vz = StoredFloat<L>(direction.vz, uncertain);

    // Dominant axis, strict comparisons in the order X, Y, Z. Along with the face go the
    // offsets of its block (c s, r s) and the numerators of a_u and a_v from the face
    // table; with no axis the face stays 0 (+X): block (0, 1), numerators vz and vy.
    const D zero = L::Set(0.0);
    const D s1 = L::Set(k.face_size);
    const D s2 = L::Set(2 * k.face_size);
    const D s3 = L::Set(3 * k.face_size);
    D m = zero;
    D face = zero;
    D column_offset = zero;
    D row_offset = s1;
    D u_numerator = vz;
    D v_numerator = vy;

    const M take_x = L::Gt(L::Abs(vx), m);
    // +X: face 0, block (0, 1), vz and vy; -X: face 1, block (2, 1), -vz and vy.
    const M positive_x = L::Gt(vx, zero);
    m = L::Select(take_x, L::Abs(vx), m);
    column_offset = L::Select(take_x, L::Select(positive_x, zero, s2), column_offset);
    u_numerator = L::Select(take_x, L::Select(positive_x, vz, L::Neg(vz)), u_numerator);

    const M take_y = L::Gt(L::Abs(vy), m);
    // +Y: face 2, block (1, 0), vx and vz; -Y: face 3, block (1, 2), vx and -vz.
    const M positive_y = L::Gt(vy, zero);
    m = L::Select(take_y, L::Abs(vy), m);
    column_offset = L::Select(take_y, s1, column_offset);
    row_offset = L::Select(take_y, L::Select(positive_y, zero, s2), row_offset);
    u_numerator = L::Select(take_y, vx, u_numerator);
    v_numerator = L::Select(take_y, L::Select(positive_y, vz, L::Neg(vz)), v_numerator);

    const M take_z = L::Gt(L::Abs(vz), m);
    // +Z: face 4, block (3, 1), -vx and vy; -Z: face 5, block (1, 1), vx and vy.
    const M positive_z = L::Gt(vz, zero);
    m = L::Select(take_z, L::Abs(vz), m);
    column_offset = L::Select(take_z, L::Select(positive_z, s3, s1), column_offset);
    row_offset = L::Select(take_z, s1, row_offset);
    u_numerator = L::Select(take_z, L::Select(positive_z, L::Neg(vx), vx), u_numerator);
    v_numerator = L::Select(take_z, vy, v_numerator);

    // Face coordinates, each quotient rounded to float (exact: see step 5 above).
    const D au = L::RoundToFloat(L::Div(u_numerator, m));
    const D av = L::RoundToFloat(L::Div(v_numerator, m));

    PixelLanes<L> pixels;
    pixels.sx = L::Add(FaceIndex<L>(au, k, uncertain), column_offset);
    pixels.sy = L::Add(FaceIndex<L>(av, k, uncertain), row_offset);
    pixels.uncertain = uncertain;
    if (want_face) {
        face = L::Select(take_x, L::Select(positive_x, zero, L::Set(1.0)), face);
        face = L::Select(take_y, L::Select(positive_y, L::Set(2.0), L::Set(3.0)), face);
        face = L::Select(take_z, L::Select(positive_z, L::Set(4.0), L::Set(5.0)), face);
    }
    pixels.face = face;
    return pixels;
}

// Stores lanes 0 .. lanes - 1 of the vector at out[0 ..]; never touches out[lanes ..].
template <class L>
void StoreInt32Lanes(typename L::D values, int lanes, int32_t* out) {
    if (lanes == L::kLanes) {
        L::StoreInt32(values, out);
        return;
    }
    int32_t all[L::kLanes];
    L::StoreInt32(values, all);
    for (int i = 0; i < lanes; ++i) {
        out[i] = all[i];
    }
}

template <class L>
void StoreInt64Lanes(typename L::D values, int lanes, int64_t* out) {
    if (lanes == L::kLanes) {
        L::StoreInt64(values, out);
        return;
    }
    int64_t all[L::kLanes];
    L::StoreInt64(values, all);
    for (int i = 0; i < lanes; ++i) {
        out[i] = all[i];
    }
}

template <class L>
void StorePixelLanes(const PixelLanes<L>& pixels, int index, int lanes, const RowOutputs& out) {
    if (out.face != nullptr) {
        StoreInt32Lanes<L>(pixels.face, lanes, out.face + index);
    }
    if (out.sx != nullptr) {
        StoreInt32Lanes<L>(pixels.sx, lanes, out.sx + index);
    }
    if (out.sy != nullptr) {
        StoreInt32Lanes<L>(pixels.sy, lanes, out.sy + index);
    }
    if (out.offsets != nullptr) {
        // Exact: every offset is an integer below 2^52.
        const typename L::D offsets =
            L::Add(L::Mul(pixels.sy, L::Set(static_cast<double>(out.pitch))),
                   L::Mul(pixels.sx, L::Set(static_cast<double>(out.bytes_per_pixel))));
        StoreInt64Lanes<L>(offsets, lanes, out.offsets + index);
    }
}

// The row sampler: the pixels a vector at a time, the last vector possibly partly used;
// uncertain lanes are recomputed by the scalar sampler.
template <class L>
int SampleRowLanes(int y, int x_begin, int count, int s, int width, const RowOutputs& out) {
    RowConstants k;
    k.lon_from_high = static_cast<float>(width - 1);
    k.lat_from_high = static_cast<float>(width / 2 - 1);
    k.edge = static_cast<float>(s - 1);
    k.face_size = s;
    k.check_indices = k.edge > 0;
    k.near_integer = 0.5 - static_cast<double>(k.edge) * 0x1p-40;
    const typename L::D y_lanes = L::Set(static_cast<float>(y));

    // The trigonometry of a block of vectors first, then the rest vector by vector: the
    // second loop calls nothing, so the processor overlaps its long chains of dependent
    // steps (two divisions among them) across vectors.
    constexpr int kBlockVectors = 64 / L::kLanes;
    DirectionLanes<L> directions[kBlockVectors];
    int recomputed = 0;
    for (int block = 0; block < count; block += kBlockVectors * L::kLanes) {
        const int in_block =
            count - block < kBlockVectors * L::kLanes ? count - block : kBlockVectors * L::kLanes;
        const int vectors = (in_block + L::kLanes - 1) / L::kLanes;
        for (int v = 0; v < vectors; ++v) {
            // The columns as floats, as MapRange receives them.
            const typename L::D x_lanes =
                L::RoundToFloat(L::Add(L::Set(x_begin + block + v * L::kLanes), L::LaneNumbers()));
            directions[v] = DirectionOf<L>(x_lanes, y_lanes, k);
        }
        for (int v = 0; v < vectors; ++v) {
            const int done = block + v * L::kLanes;
            const int lanes = count - done < L::kLanes ? count - done : L::kLanes;
            const PixelLanes<L> pixels = PixelsOf<L>(directions[v], k, out.face != nullptr);
            StorePixelLanes<L>(pixels, done, lanes, out);
            unsigned uncertain = L::Bits(pixels.uncertain) & ((1u << lanes) - 1u);
            while (uncertain != 0) {
                const int lane = __builtin_ctz(uncertain);
                uncertain &= uncertain - 1u;
                SampleOnePixel(x_begin + done + lane, y, s, width, out, done + lane);
                ++recomputed;
            }
        }
    }
    return recomputed;
}

}  // namespace
