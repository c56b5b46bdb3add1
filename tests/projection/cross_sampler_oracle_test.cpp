// The sampler against an independent oracle: a table of delicate panorama pixels (near
// truncation and face boundaries, the 45-degree longitudes, the poles, the last row)
// whose source pixels tools/sampler_oracle computed in MPFR, each rounding step
// emulated exactly. Every path this processor runs must give the table's pixel (each
// through CUBE2LATLON_CPU in a run of its own).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "projection/cross_sampler.h"
#include "projection/cross_sampler_rows.h"
#include "tests/support/cpu_path_skip.h"

namespace {

struct OracleRow {
    int width;
    int s;
    int x;
    int y;
    CrossSampleResult expected;
    bool firm;  // false: the pixel depends on the last bit of the C library's sin or cos
};

std::vector<OracleRow> ReadTable() {
    std::ifstream in(C2L_ORACLE_TABLE);
    std::vector<OracleRow> rows;
    std::string text;
    int width = 0;
    int s = 0;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#') continue;
        std::istringstream fields(text);
        if (text[0] == '@') {
            char at;
            fields >> at >> width >> s;
            continue;
        }
        OracleRow row{width, s, 0, 0, {}, true};
        std::string mark;
        fields >> row.x >> row.y >> row.expected.face >> row.expected.sx >> row.expected.sy >> mark;
        row.firm = mark != "?";
        rows.push_back(row);
    }
    return rows;
}

std::string Describe(const OracleRow& r) {
    std::ostringstream text;
    text << "width=" << r.width << " s=" << r.s << " x=" << r.x << " y=" << r.y << ": oracle face "
         << r.expected.face << " (" << r.expected.sx << ", " << r.expected.sy << ")";
    return text.str();
}

TEST(SamplerOracle, TableCoversTheDelicatePixels) {
    const std::vector<OracleRow> rows = ReadTable();
    ASSERT_GT(rows.size(), 10000u) << "table " << C2L_ORACLE_TABLE << " missing or cut short";
    std::set<std::pair<int, int>> groups;
    int last_row = 0;
    for (const OracleRow& r : rows) {
        groups.insert({r.width, r.s});
        last_row += r.width == kPanoramaWidth && r.s == 513 && r.y == kPanoramaHeight - 1;
    }
    EXPECT_EQ(groups.size(), 8u);
    EXPECT_EQ(last_row, kPanoramaWidth);
}

TEST(SamplerOracle, ScalarSamplerGivesTheOraclesPixel) {
    int unsure = 0;
    int wrong = 0;
    for (const OracleRow& r : ReadTable()) {
        if (!r.firm) {
            ++unsure;
            continue;
        }
        const CrossSampleResult got = CrossSample(r.x, r.y, r.s, r.width);
        if (got.face != r.expected.face || got.sx != r.expected.sx || got.sy != r.expected.sy) {
            if (++wrong <= 20) {
                ADD_FAILURE() << Describe(r) << ", CrossSample face " << got.face << " (" << got.sx
                              << ", " << got.sy << ")";
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // Entries that depend on the C library's last bit are left out; the table has none now.
    std::printf("%d entries depend on the last bit of sin or cos and were not compared\n", unsure);
}

// The row sampler on each table pixel, one pixel per call (a vector with one lane used),
// once per path through CUBE2LATLON_CPU.
TEST(EachCpuPathOracle, RowSamplerGivesTheOraclesPixel) {
    C2L_SKIP_UNLESS_CPU_PATH_RUNS();
    const char* path = SamplerPathName(FastestSamplerPath());
    int wrong = 0;
    for (const OracleRow& r : ReadTable()) {
        if (!r.firm) continue;
        int32_t sx = -1, sy = -1, face = -1;
        CrossSampleRow(r.y, r.x, 1, r.s, r.width, &sx, &sy, &face);
        if (face != r.expected.face || sx != r.expected.sx || sy != r.expected.sy) {
            if (++wrong <= 20) {
                ADD_FAILURE() << path << " " << Describe(r) << ", row face " << face << " (" << sx
                              << ", " << sy << ")";
            }
        }
    }
    EXPECT_EQ(wrong, 0) << path;
}

}  // namespace
