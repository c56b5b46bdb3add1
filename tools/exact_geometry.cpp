// The sampler's geometry in MPFR, one correctly rounded operation per stored step.
//
// The steps, with the precision each result is stored in (E = 64-bit extended,
// D = 53-bit double, F = 24-bit float):
//   lon = F(E(E(x / (W - 1)) * -360) + 0)        lat = F(E(E(y / (H - 1)) * 180) + 0)
//   radians r = D(E(angle * c)), c the double nearest pi / 180 (0.017453292519943295)
//   sine and cosine of r: D, correctly rounded here; a C library's are only faithful,
//   so each entry is also evaluated with the other faithful rounding of each of them
//   vx = F(D(E(cos lon * sin lat)))   vy = F(cos lat)   vz = F(D(E(sin lon * sin lat)))
//   face: the first of |vx|, |vy|, |vz| strictly above the largest before it (from 0)
//   a_u, a_v = F(E(numerator / m)), numerators from the face table
//   index = truncate(D(clamp(E(E(E(a - 1) / -2) * (s - 1)) + 0))), clamp upper end first
#include "tools/exact_geometry.h"

#include <mpfr.h>

namespace {

constexpr mpfr_prec_t kExtended = 64;
constexpr mpfr_prec_t kDouble = 53;
constexpr mpfr_prec_t kFloat = 24;
constexpr double kDegreesToRadians = 0.017453292519943295;

// An MPFR number of a fixed precision; every operation below rounds to nearest even
// straight into its result's precision, with one rounding.
class Real {
  public:
    explicit Real(mpfr_prec_t precision) { mpfr_init2(value_, precision); }
    Real(mpfr_prec_t precision, long integer) : Real(precision) {
        mpfr_set_si(value_, integer, MPFR_RNDN);
    }
    Real(const Real& other) : Real(mpfr_get_prec(other.value_)) {
        mpfr_set(value_, other.value_, MPFR_RNDN);
    }
    Real& operator=(const Real&) = delete;
    ~Real() { mpfr_clear(value_); }

    mpfr_ptr get() { return value_; }
    mpfr_srcptr get() const { return value_; }

  private:
    mpfr_t value_;
};

Real Rounded(const Real& a, mpfr_prec_t precision) {
    Real r(precision);
    mpfr_set(r.get(), a.get(), MPFR_RNDN);
    return r;
}

Real Sum(const Real& a, const Real& b, mpfr_prec_t precision) {
    Real r(precision);
    mpfr_add(r.get(), a.get(), b.get(), MPFR_RNDN);
    return r;
}

Real Difference(const Real& a, const Real& b, mpfr_prec_t precision) {
    Real r(precision);
    mpfr_sub(r.get(), a.get(), b.get(), MPFR_RNDN);
    return r;
}

Real Product(const Real& a, const Real& b, mpfr_prec_t precision) {
    Real r(precision);
    mpfr_mul(r.get(), a.get(), b.get(), MPFR_RNDN);
    return r;
}

Real Quotient(const Real& a, const Real& b, mpfr_prec_t precision) {
    Real r(precision);
    mpfr_div(r.get(), a.get(), b.get(), MPFR_RNDN);
    return r;
}

Real Negated(const Real& a) {
    Real r(mpfr_get_prec(a.get()));
    mpfr_neg(r.get(), a.get(), MPFR_RNDN);
    return r;
}

// With other set, the faithful rounding that is not the correctly rounded one: the double
// on the other side of the exact value (ternary tells on which side the rounding went).
void OtherFaithful(Real& value, int ternary, bool other) {
    if (other && ternary > 0) mpfr_nextbelow(value.get());
    if (other && ternary < 0) mpfr_nextabove(value.get());
}

// MapRange(value, fromLow, fromHigh, toLow, toHigh, clamp) for the integer bounds used
// here: the differences of the bounds are exact, the rest rounds to extended precision.
Real MapRange(const Real& value, long from_low, long from_high, long to_low, long to_high,
              bool clamp) {
    const Real difference = Difference(value, Real(kExtended, from_low), kExtended);
    const Real t = Quotient(difference, Real(kExtended, from_high - from_low), kExtended);
    const Real product = Product(t, Real(kExtended, to_high - to_low), kExtended);
    Real result = Sum(product, Real(kExtended, to_low), kExtended);
    if (clamp) {
        if (mpfr_cmp_si(result.get(), to_high) > 0) mpfr_set_si(result.get(), to_high, MPFR_RNDN);
        // Not "at least toLow" also catches a NaN.
        if (mpfr_nan_p(result.get()) || mpfr_cmp_si(result.get(), to_low) < 0) {
            mpfr_set_si(result.get(), to_low, MPFR_RNDN);
        }
    }
    return result;
}

// The angle in degrees (a float) as the double argument of sine and cosine.
Real Radians(const Real& degrees) {
    Real c(kDouble);
    mpfr_set_d(c.get(), kDegreesToRadians, MPFR_RNDN);
    return Rounded(Product(degrees, c, kExtended), kDouble);
}

Real Sine(const Real& radians, bool other) {
    Real r(kDouble);
    OtherFaithful(r, mpfr_sin(r.get(), radians.get(), MPFR_RNDN), other);
    return r;
}

Real Cosine(const Real& radians, bool other) {
    Real r(kDouble);
    OtherFaithful(r, mpfr_cos(r.get(), radians.get(), MPFR_RNDN), other);
    return r;
}

// A product of two doubles stored as a double and then as a float.
Real StoredProduct(const Real& a, const Real& b) {
    return Rounded(Rounded(Product(a, b, kExtended), kDouble), kFloat);
}

// The index across or down a face: truncate(MapRange(a, 1, -1, 0, s - 1, clamp)).
int FaceIndex(const Real& a, int s) {
    const Real value = Rounded(MapRange(a, 1, -1, 0, s - 1, true), kDouble);
    return static_cast<int>(mpfr_get_si(value.get(), MPFR_RNDZ));
}

struct Block {
    int column;
    int row;
};
constexpr Block kFaceBlocks[6] = {{0, 1}, {2, 1}, {1, 0}, {1, 2}, {3, 1}, {1, 1}};

}  // namespace

ExactSample ExactCrossSample(int x, int y, int s, int width, TrigNudge nudge) {
    const int height = width / 2;
    const Real lon = Rounded(MapRange(Real(kFloat, x), 0, width - 1, 0, -360, false), kFloat);
    const Real lat = Rounded(MapRange(Real(kFloat, y), 0, height - 1, 0, 180, false), kFloat);
    const Real lon_radians = Radians(lon);
    const Real lat_radians = Radians(lat);
    const Real sin_lat = Sine(lat_radians, nudge.sin_lat);
    const Real vx = StoredProduct(Cosine(lon_radians, nudge.cos_lon), sin_lat);
    const Real vy = Rounded(Cosine(lat_radians, nudge.cos_lat), kFloat);
    const Real vz = StoredProduct(Sine(lon_radians, nudge.sin_lon), sin_lat);

    // Dominant axis: strictly larger magnitudes only, in the order X, Y, Z.
    Real m(kFloat, 0);
    int face = 0;
    const Real* components[3] = {&vx, &vy, &vz};
    for (int axis = 0; axis < 3; ++axis) {
        const Real& v = *components[axis];
        if (mpfr_cmpabs(v.get(), m.get()) > 0) {
            mpfr_abs(m.get(), v.get(), MPFR_RNDN);
            face = 2 * axis + (mpfr_sgn(v.get()) > 0 ? 0 : 1);
        }
    }

    // Numerators of a_u and a_v per face.
    const Real* u_numerator = &vz;
    const Real* v_numerator = &vy;
    bool negate_u = false;
    bool negate_v = false;
    switch (face) {
        case 0:
            u_numerator = &vz, v_numerator = &vy;
            break;
        case 1:
            u_numerator = &vz, negate_u = true, v_numerator = &vy;
            break;
        case 2:
            u_numerator = &vx, v_numerator = &vz;
            break;
        case 3:
            u_numerator = &vx, v_numerator = &vz, negate_v = true;
            break;
        case 4:
            u_numerator = &vx, negate_u = true, v_numerator = &vy;
            break;
        case 5:
            u_numerator = &vx, v_numerator = &vy;
            break;
    }
    const Real u_top = negate_u ? Negated(*u_numerator) : Real(*u_numerator);
    const Real v_top = negate_v ? Negated(*v_numerator) : Real(*v_numerator);
    const Real au = Rounded(Quotient(u_top, m, kExtended), kFloat);
    const Real av = Rounded(Quotient(v_top, m, kExtended), kFloat);

    const Block block = kFaceBlocks[face];
    return {face, FaceIndex(au, s) + block.column * s, FaceIndex(av, s) + block.row * s};
}

namespace {

bool RoundsTwice(const Real& degrees) {
    Real c(kDouble);
    mpfr_set_d(c.get(), kDegreesToRadians, MPFR_RNDN);
    return !mpfr_equal_p(Radians(degrees).get(), Product(degrees, c, kDouble).get());
}

}  // namespace

bool LongitudeRoundsTwice(int x, int width) {
    return RoundsTwice(Rounded(MapRange(Real(kFloat, x), 0, width - 1, 0, -360, false), kFloat));
}

bool PolarAngleRoundsTwice(int y, int width) {
    return RoundsTwice(Rounded(MapRange(Real(kFloat, y), 0, width / 2 - 1, 0, 180, false), kFloat));
}

OracleEntry OracleSample(int x, int y, int s, int width) {
    OracleEntry entry;
    entry.sample = ExactCrossSample(x, y, s, width);
    entry.firm = true;
    for (int combination = 1; combination < 16 && entry.firm; ++combination) {
        const TrigNudge nudge{(combination & 1) != 0, (combination & 2) != 0,
                              (combination & 4) != 0, (combination & 8) != 0};
        entry.firm = ExactCrossSample(x, y, s, width, nudge) == entry.sample;
    }
    return entry;
}
