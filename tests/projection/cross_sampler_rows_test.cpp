// The row samplers against the scalar CrossSample: every pixel of the panorama for a
// range of face sizes on each path through CUBE2LATLON_CPU (those this processor cannot
// run skipped), other widths, runs that start and end inside a vector, and the
// byte-offset form on every path that runs.
#include "projection/cross_sampler_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "base/cpu_path.h"
#include "projection/cross_sampler.h"
#include "projection/cross_sampler_paths.h"
#include "tests/support/cpu_path_skip.h"

// Paths by name in test output.
void PrintTo(SamplerPath path, std::ostream* out) { *out << SamplerPathName(path); }

namespace {

constexpr int kWidth = kPanoramaWidth;
constexpr int kHeight = kPanoramaHeight;

// Every architecture's; those of another architecture never run.
const SamplerPath kVectorPaths[] = {SamplerPath::kAvx2, SamplerPath::kAvx512, SamplerPath::kNeon,
                                    SamplerPath::kSve};

bool AnyVectorPathBuilt() {
    for (SamplerPath path : kVectorPaths) {
        if (SamplerPathBuilt(path)) {
            return true;
        }
    }
    return false;
}

std::vector<SamplerPath> RunnablePaths() {
    std::vector<SamplerPath> paths = {SamplerPath::kScalar};
    for (SamplerPath path : kVectorPaths) {
        if (SamplerPathRuns(path)) {
            paths.push_back(path);
        }
    }
    return paths;
}

TEST(SamplerPaths, ScalarAlwaysRunsAndTheFastestPathRuns) {
    EXPECT_TRUE(SamplerPathRuns(SamplerPath::kScalar));
    EXPECT_TRUE(SamplerPathRuns(FastestSamplerPath()));
}

// The switch: CUBE2LATLON_CPU names the path CrossSampleRow takes (on a build with
// the vector samplers; the others have only the scalar one).
TEST(EachCpuPathSwitch, CrossSampleRowTakesTheNamedPath) {
    C2L_SKIP_UNLESS_CPU_PATH_RUNS();
    const char* named = std::getenv("CUBE2LATLON_CPU");
    if (named == nullptr || *named == '\0') {
        GTEST_SKIP() << "CUBE2LATLON_CPU is not set";
    }
    EXPECT_STREQ(CpuPathName(CpuPathCap()), named);
    EXPECT_STREQ(SamplerPathName(FastestSamplerPath()), AnyVectorPathBuilt() ? named : "scalar");
    // Under qemu, a processor of the SVE length QEMU_CPU names (in bytes), whose
    // copy of the sve sampler is then the one that runs.
    const char* qemu_cpu = std::getenv("QEMU_CPU");
    const char* length =
        qemu_cpu == nullptr ? nullptr : std::strstr(qemu_cpu, "sve-default-vector-length=");
    if (length != nullptr) {
        EXPECT_EQ(SveVectorBits(), 8 * std::atoi(std::strchr(length, '=') + 1)) << qemu_cpu;
    }
}

// Face sizes: degenerate (0: every index 0; 1: a single pixel per face), tiny, odd and
// even index ranges (an even range s - 1 puts the face centre on an integer), the usual
// 512 and a cross larger than the panorama. Run once per path through CUBE2LATLON_CPU,
// on the entry point the pass uses; a path this processor cannot run shows as a skipped
// test (its lane code still runs with the portable kit, see the lanes test).
class EachCpuPathWholePanorama : public testing::TestWithParam<int> {};

TEST_P(EachCpuPathWholePanorama, EveryPixelMatchesTheScalarSampler) {
    C2L_SKIP_UNLESS_CPU_PATH_RUNS();
    const SamplerPath path = FastestSamplerPath();
    const int s = GetParam();
    std::vector<int32_t> face(kWidth);
    std::vector<int32_t> sx(kWidth);
    std::vector<int32_t> sy(kWidth);
    long long recomputed = 0;
    for (int y = 0; y < kHeight; ++y) {
        recomputed += CrossSampleRow(y, 0, kWidth, s, kWidth, sx.data(), sy.data(), face.data());
        for (int x = 0; x < kWidth; ++x) {
            const CrossSampleResult expected = CrossSample(x, y, s);
            if (face[x] != expected.face || sx[x] != expected.sx || sy[x] != expected.sy) {
                FAIL() << SamplerPathName(path) << " s=" << s << " x=" << x << " y=" << y
                       << ": face " << face[x] << " (" << sx[x] << ", " << sy[x]
                       << "), scalar face " << expected.face << " (" << expected.sx << ", "
                       << expected.sy << ")";
            }
        }
    }
    std::printf("s=%d %s: %lld of %d pixels recomputed by the scalar sampler\n", s,
                SamplerPathName(path), recomputed, kWidth * kHeight);
}

// About 0.3 s a face size in Release and 0.5 s under the sanitizers, so every build runs all.
INSTANTIATE_TEST_SUITE_P(FaceSizes, EachCpuPathWholePanorama,
                         testing::Values(0, 1, 2, 3, 100, 511, 512, 513, 1000, 2048),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string("s").append(std::to_string(info.param));
                         });

// Other panorama widths: the degenerate 2 (a single row, whose polar angle is 0 / 0), odd
// widths, whose longitude step is not a binary fraction of 360, one wider than 2048, and
// two whose angles include some where the degrees-to-radians product rounds differently
// in double than in extended precision (8 longitudes of width 526, 3 polar angles of 455).
TEST(OtherWidths, EveryPixelMatchesTheScalarSampler) {
    for (int width : {2, 5, 455, 526, 1001, 3000}) {
        std::vector<int32_t> face(width), sx(width), sy(width);
        std::vector<CrossSampleResult> expected(width);
        for (int s : {3, 512}) {
            for (int y = 0; y < width / 2; ++y) {
                for (int x = 0; x < width; ++x) {
                    expected[x] = CrossSample(x, y, s, width);
                }
                for (SamplerPath path : kVectorPaths) {
                    if (!SamplerPathRuns(path)) {
                        continue;
                    }
                    CrossSampleRowOnPath(path, y, 0, width, s, width, sx.data(), sy.data(),
                                         face.data());
                    for (int x = 0; x < width; ++x) {
                        const CrossSampleResult& r = expected[x];
                        if (face[x] != r.face || sx[x] != r.sx || sy[x] != r.sy) {
                            FAIL() << SamplerPathName(path) << " width=" << width << " s=" << s
                                   << " x=" << x << " y=" << y << ": face " << face[x] << " ("
                                   << sx[x] << ", " << sy[x] << "), scalar face " << r.face << " ("
                                   << r.sx << ", " << r.sy << ")";
                        }
                    }
                }
            }
        }
    }
}

// Runs that begin and end inside a vector: every start 0..17 with every length 0..19, at
// rows that reach the poles and the equator, and the last pixels of a row. Values around
// each run must stay untouched.
TEST(RowRuns, PartialVectorsWriteExactlyTheirPixels) {
    constexpr int32_t kUntouched = -7;
    constexpr int kGuard = 8;
    const int rows[] = {0, 1, 300, 511, 512, 1023};
    for (SamplerPath path : RunnablePaths()) {
        for (int s : {3, 512}) {
            for (int y : rows) {
                for (int x_begin : {0, 1, 2, 3, 5, 7, 8, 9, 13, 16, 17, kWidth - 20, kWidth - 9}) {
                    for (int count = 0; count <= 19 && x_begin + count <= kWidth; ++count) {
                        std::vector<int32_t> sx(count + 2 * kGuard, kUntouched);
                        std::vector<int32_t> sy(count + 2 * kGuard, kUntouched);
                        std::vector<int32_t> face(count + 2 * kGuard, kUntouched);
                        CrossSampleRowOnPath(path, y, x_begin, count, s, kWidth, sx.data() + kGuard,
                                             sy.data() + kGuard, face.data() + kGuard);
                        const std::string where =
                            std::string(SamplerPathName(path)) + " s=" + std::to_string(s) +
                            " y=" + std::to_string(y) + " x_begin=" + std::to_string(x_begin) +
                            " count=" + std::to_string(count);
                        for (int i = 0; i < count + 2 * kGuard; ++i) {
                            const int x = x_begin + i - kGuard;
                            if (i < kGuard || i >= kGuard + count) {
                                ASSERT_EQ(sx[i], kUntouched) << where << " index " << i - kGuard;
                                ASSERT_EQ(sy[i], kUntouched) << where << " index " << i - kGuard;
                                ASSERT_EQ(face[i], kUntouched) << where << " index " << i - kGuard;
                                continue;
                            }
                            const CrossSampleResult r = CrossSample(x, y, s);
                            ASSERT_EQ(face[i], r.face) << where << " x=" << x;
                            ASSERT_EQ(sx[i], r.sx) << where << " x=" << x;
                            ASSERT_EQ(sy[i], r.sy) << where << " x=" << x;
                        }
                    }
                }
            }
        }
    }
}

// The chunked calls of the pixel pass (64 pixels at a time) give the whole-row results.
TEST(RowRuns, ChunksGiveTheWholeRow) {
    for (SamplerPath path : RunnablePaths()) {
        for (int y : {0, 257, 1023}) {
            std::vector<int32_t> row_sx(kWidth), row_sy(kWidth), sx(kWidth), sy(kWidth);
            CrossSampleRowOnPath(path, y, 0, kWidth, 513, kWidth, row_sx.data(), row_sy.data());
            for (int x = 0; x < kWidth; x += 64) {
                CrossSampleRowOnPath(path, y, x, 64, 513, kWidth, sx.data() + x, sy.data() + x);
            }
            EXPECT_EQ(sx, row_sx) << SamplerPathName(path) << " y=" << y;
            EXPECT_EQ(sy, row_sy) << SamplerPathName(path) << " y=" << y;
        }
    }
}

// With face size 513 the index range is 512, so a face centre falls on an integer, and
// the bottom row, where the direction is only nearly straight down, lands a hair off it:
// those pixels cannot be decided in double and must go back to the scalar sampler.
TEST(RowRuns, UndecidablePixelsAreHandedToTheScalarSampler) {
    const int y = kHeight - 1;
    std::vector<int32_t> sx(kWidth), sy(kWidth);
    for (SamplerPath path : kVectorPaths) {
        if (!SamplerPathRuns(path)) {
            continue;
        }
        const int recomputed =
            CrossSampleRowOnPath(path, y, 0, kWidth, 513, kWidth, sx.data(), sy.data());
        EXPECT_GT(recomputed, 0) << SamplerPathName(path);
        for (int x = 0; x < kWidth; ++x) {
            const CrossSampleResult r = CrossSample(x, y, 513);
            ASSERT_EQ(sx[x], r.sx) << SamplerPathName(path) << " x=" << x;
            ASSERT_EQ(sy[x], r.sy) << SamplerPathName(path) << " x=" << x;
        }
    }
    EXPECT_EQ(
        CrossSampleRowOnPath(SamplerPath::kScalar, y, 0, kWidth, 513, kWidth, sx.data(), sy.data()),
        0);
}

// Offsets: the panorama's own source layout (RGB, 4-byte rows) and a pitch past 2^31,
// where a 32-bit product would wrap.
TEST(RowOffsets, EqualRowTimesPitchPlusColumnTimesPixelSize) {
    struct Layout {
        int s;
        int64_t pitch;
        int bytes_per_pixel;
    };
    const Layout layouts[] = {
        {512, 6144, 3}, {1000, 12000, 3}, {100, 400, 1}, {513, int64_t{3} << 31, 4}};
    for (SamplerPath path : RunnablePaths()) {
        for (const Layout& layout : layouts) {
            for (int y : {0, 100, 700, 1023}) {
                std::vector<int64_t> offsets(kWidth + 1, -1);
                CrossSampleRowOffsetsOnPath(path, y, 0, kWidth, layout.s, kWidth, layout.pitch,
                                            layout.bytes_per_pixel, offsets.data());
                ASSERT_EQ(offsets[kWidth], -1);
                for (int x = 0; x < kWidth; ++x) {
                    const CrossSampleResult r = CrossSample(x, y, layout.s);
                    ASSERT_EQ(offsets[x], r.sy * layout.pitch + r.sx * layout.bytes_per_pixel)
                        << SamplerPathName(path) << " s=" << layout.s << " x=" << x << " y=" << y;
                }
            }
        }
    }
}

// The default entry points use the fastest path and agree with it.
TEST(RowRuns, DefaultEntryPointsMatchTheScalarSampler) {
    std::vector<int32_t> sx(kWidth), sy(kWidth);
    std::vector<int64_t> offsets(kWidth);
    for (int y : {0, 400, 1023}) {
        CrossSampleRow(y, 0, kWidth, 512, kWidth, sx.data(), sy.data());
        CrossSampleRowOffsets(y, 0, kWidth, 512, kWidth, 6144, 3, offsets.data());
        for (int x = 0; x < kWidth; ++x) {
            const CrossSampleResult r = CrossSample(x, y, 512);
            ASSERT_EQ(sx[x], r.sx) << "x=" << x << " y=" << y;
            ASSERT_EQ(sy[x], r.sy) << "x=" << x << " y=" << y;
            ASSERT_EQ(offsets[x], r.sy * int64_t{6144} + r.sx * 3) << "x=" << x << " y=" << y;
        }
    }
}

}  // namespace
