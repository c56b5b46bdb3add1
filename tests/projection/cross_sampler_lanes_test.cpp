// The lane code shared by the AVX2 and AVX-512 row samplers, run with a portable kit of
// 8 and 4 plain-array lanes, so it is checked on every processor, whatever vector
// instructions it has: every pixel against the scalar CrossSample, partial vectors,
// the hand-back of undecidable lanes, and sine and cosine a few ulps off.
#include "projection/cross_sampler_lanes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "projection/cross_sampler.h"
#include "projection/cross_sampler_paths.h"
#include "tests/projection/portable_lanes.h"

namespace {

using RowFunction = int (*)(int y, int x_begin, int count, int s, int width, const RowOutputs&);

struct Kit {
    const char* name;
    RowFunction row;
};

void PrintTo(const Kit& kit, std::ostream* out) { *out << kit.name; }

const Kit kKits[] = {
    {"Lanes8", SampleRowLanes<PortableLanes<8>>},
    {"Lanes4", SampleRowLanes<PortableLanes<4>>},
    // Sine and cosine 4 ulps above and below the C library's: as far as a 3-ulp result
    // can lie from a 1-ulp one.
    {"Lanes8SineCosineHigh", SampleRowLanes<PortableLanes<8, 4>>},
    {"Lanes4SineCosineLow", SampleRowLanes<PortableLanes<4, -4>>},
};

struct LaneRun {
    std::vector<int32_t> face, sx, sy;
    int recomputed = 0;
};

LaneRun SampleRow(const Kit& kit, int y, int x_begin, int count, int s, int width) {
    LaneRun run;
    run.face.assign(count, -1);
    run.sx.assign(count, -1);
    run.sy.assign(count, -1);
    RowOutputs out;
    out.face = run.face.data();
    out.sx = run.sx.data();
    out.sy = run.sy.data();
    run.recomputed = kit.row(y, x_begin, count, s, width, out);
    return run;
}

class PortableLaneKit : public testing::TestWithParam<Kit> {};

// Face sizes 3 and 513 put face centres on integers (the bottom row's lanes must be
// handed back), 512 is the usual one, 1000 an even index range; width 526 has angles
// whose degrees-to-radians product rounds differently in double than in extended precision.
TEST_P(PortableLaneKit, EveryPixelMatchesTheScalarSampler) {
    const Kit& kit = GetParam();
    struct Panorama {
        int width;
        int s;
    };
    for (const Panorama p : {Panorama{2048, 3}, Panorama{2048, 512}, Panorama{2048, 513},
                             Panorama{2048, 1000}, Panorama{526, 512}}) {
        long long recomputed = 0;
        for (int y = 0; y < p.width / 2; ++y) {
            const LaneRun run = SampleRow(kit, y, 0, p.width, p.s, p.width);
            recomputed += run.recomputed;
            for (int x = 0; x < p.width; ++x) {
                const CrossSampleResult r = CrossSample(x, y, p.s, p.width);
                if (run.face[x] != r.face || run.sx[x] != r.sx || run.sy[x] != r.sy) {
                    FAIL() << kit.name << " width=" << p.width << " s=" << p.s << " x=" << x
                           << " y=" << y << ": face " << run.face[x] << " (" << run.sx[x] << ", "
                           << run.sy[x] << "), scalar face " << r.face << " (" << r.sx << ", "
                           << r.sy << ")";
                }
            }
        }
        std::printf("%s width=%d s=%d: %lld pixels handed to the scalar sampler\n", kit.name,
                    p.width, p.s, recomputed);
    }
}

// The bottom row with face size 513 cannot be decided in double: those lanes go back.
TEST_P(PortableLaneKit, UndecidableLanesAreHandedBack) {
    const Kit& kit = GetParam();
    const LaneRun run = SampleRow(kit, kPanoramaHeight - 1, 0, kPanoramaWidth, 513, kPanoramaWidth);
    EXPECT_GT(run.recomputed, 0);
}

// Runs that start and end inside a vector write exactly their pixels.
TEST_P(PortableLaneKit, PartialVectorsWriteExactlyTheirPixels) {
    const Kit& kit = GetParam();
    constexpr int32_t kUntouched = -7;
    constexpr int kGuard = 8;
    for (int y : {0, 300, 1023}) {
        for (int x_begin : {0, 1, 3, 5, 8, 13, kPanoramaWidth - 9}) {
            for (int count = 0; count <= 19 && x_begin + count <= kPanoramaWidth; ++count) {
                std::vector<int32_t> sx(count + 2 * kGuard, kUntouched);
                std::vector<int32_t> sy(count + 2 * kGuard, kUntouched);
                RowOutputs out;
                out.sx = sx.data() + kGuard;
                out.sy = sy.data() + kGuard;
                kit.row(y, x_begin, count, 512, kPanoramaWidth, out);
                for (int i = 0; i < count + 2 * kGuard; ++i) {
                    const std::string where = std::string(kit.name) + " y=" + std::to_string(y) +
                                              " x_begin=" + std::to_string(x_begin) +
                                              " count=" + std::to_string(count) +
                                              " index=" + std::to_string(i - kGuard);
                    if (i < kGuard || i >= kGuard + count) {
                        ASSERT_EQ(sx[i], kUntouched) << where;
                        ASSERT_EQ(sy[i], kUntouched) << where;
                        continue;
                    }
                    const CrossSampleResult r = CrossSample(x_begin + i - kGuard, y, 512);
                    ASSERT_EQ(sx[i], r.sx) << where;
                    ASSERT_EQ(sy[i], r.sy) << where;
                }
            }
        }
    }
}

// Offsets past 2^31 (a 32-bit product would wrap).
TEST_P(PortableLaneKit, OffsetsAreRowTimesPitchPlusColumnTimesPixelSize) {
    const Kit& kit = GetParam();
    const int64_t pitch = int64_t{3} << 31;
    std::vector<int64_t> offsets(kPanoramaWidth);
    for (int y : {0, 700, 1023}) {
        RowOutputs out;
        out.offsets = offsets.data();
        out.pitch = pitch;
        out.bytes_per_pixel = 4;
        kit.row(y, 0, kPanoramaWidth, 513, kPanoramaWidth, out);
        for (int x = 0; x < kPanoramaWidth; ++x) {
            const CrossSampleResult r = CrossSample(x, y, 513);
            ASSERT_EQ(offsets[x], r.sy * pitch + r.sx * 4) << kit.name << " x=" << x << " y=" << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kits, PortableLaneKit, testing::ValuesIn(kKits),
                         [](const testing::TestParamInfo<Kit>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
