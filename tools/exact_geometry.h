// An independent evaluation of the sampler's geometry for the oracle table: every step
// of the panorama-pixel-to-cross-pixel mapping done in MPFR, each operation correctly
// rounded straight to the precision the conversion stores it in (64-bit extended, 53-bit
// double or 24-bit float significands, round to nearest even), and sine and cosine
// correctly rounded from their double arguments. Shares no code with projection/.
#pragma once

// Which faithful rounding of each of the four trigonometric results to use. A C library's
// sin and cos are faithful, not correctly rounded: where the exact value is not a double,
// the result may be either double beside it. false takes the correctly rounded one, true
// the other one (an exact result stays exact either way).
struct TrigNudge {
    bool cos_lon = false;
    bool sin_lon = false;
    bool sin_lat = false;
    bool cos_lat = false;
};

struct ExactSample {
    int face = 0;  // 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z
    int sx = 0;
    int sy = 0;
    bool operator==(const ExactSample&) const = default;
};

// The cross pixel for panorama pixel (x, y) of a width x width/2 panorama with face size s
// (s >= 1), with the trigonometric results nudged as given.
ExactSample ExactCrossSample(int x, int y, int s, int width, TrigNudge nudge = {});

struct OracleEntry {
    ExactSample sample;  // with correctly rounded sine and cosine
    // Whether every combination of faithful roundings of the four trigonometric results
    // gives the same sample: then any faithful sin and cos must agree with it.
    bool firm = false;
};

OracleEntry OracleSample(int x, int y, int s, int width);

// Whether the degrees-to-radians product of column x's longitude (row y's polar angle)
// comes out differently when rounded once to double instead of through extended precision.
bool LongitudeRoundsTwice(int x, int width);
bool PolarAngleRoundsTwice(int y, int width);
