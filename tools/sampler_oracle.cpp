// sampler_oracle: writes the table of panorama pixels whose source pixel the tests pin
// with an evaluation independent of the program's (tools/exact_geometry.cpp), or checks
// an existing table against a fresh evaluation.
//
//   sampler_oracle write TABLE      choose the pixels, evaluate them, write the table
//   sampler_oracle check TABLE [N]  re-evaluate every N-th entry (default 1); status 1
//                                   when any differs
//
// The pixels are the delicate ones: for several face sizes, those whose index across or
// down the face lies closest to an integer (where truncation flips), those whose two
// largest direction components are closest (where the face flips), the columns at and
// beside every 45-degree longitude, the first and last columns, the rows at the poles
// (the last row, pointing only nearly straight down, in full for face size 513), and
// for three widths the columns and rows whose angle in radians rounds differently
// through extended precision than straight to double. The choice
// uses a plain double evaluation; the entries come from the exact one.
#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/exact_geometry.h"

namespace {

struct Pixel {
    int width;
    int s;
    int x;
    int y;
    auto operator<=>(const Pixel&) const = default;
};

// How delicate a pixel is, in a plain double evaluation: the distance of each face index
// value from the nearest integer (in index units) and the relative gap between the two
// largest direction components.
struct Closeness {
    double u_to_integer;
    double v_to_integer;
    double face_gap;
};

Closeness Measure(int x, int y, int s, int width) {
    const double pi = std::acos(-1.0);
    const double lon = -2 * pi * x / (width - 1);
    const double lat = pi * y / (width / 2 - 1);
    const double v[3] = {std::cos(lon) * std::sin(lat), std::cos(lat),
                         std::sin(lon) * std::sin(lat)};
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int a, int b) { return std::fabs(v[a]) > std::fabs(v[b]); });
    const double m = std::fabs(v[order[0]]);
    // The two others, as a_u and a_v up to sign and order.
    const double a = v[order[1]] / m;
    const double b = v[order[2]] / m;
    auto to_integer = [&](double face_coordinate) {
        const double index = (1 - face_coordinate) / 2 * (s - 1);
        return std::fabs(index - std::nearbyint(index));
    };
    return {to_integer(a), to_integer(b), (m - std::fabs(v[order[1]])) / m};
}

// The count pixels of one face size with the smallest key, leaving out exact ties at zero
// gap (whole columns at the axes, which the fixed columns cover).
template <class Key>
void AddClosest(int width, int s, int count, Key key, std::set<Pixel>& chosen) {
    std::vector<std::pair<double, Pixel>> ranked;
    for (int y = 0; y < width / 2; ++y) {
        for (int x = 1; x < width - 1; ++x) {
            const double k = key(Measure(x, y, s, width));
            if (k > 0) ranked.push_back({k, {width, s, x, y}});
        }
    }
    const size_t n = std::min(ranked.size(), static_cast<size_t>(count));
    std::partial_sort(ranked.begin(), ranked.begin() + n, ranked.end());
    for (size_t i = 0; i < n; ++i) chosen.insert(ranked[i].second);
}

std::set<Pixel> ChoosePixels() {
    std::set<Pixel> chosen;
    constexpr int kWidth = 2048;
    constexpr int kHeight = kWidth / 2;
    const int sizes[] = {2, 3, 100, 512, 513, 1000};
    for (int s : sizes) {
        AddClosest(
            kWidth, s, 200, [](const Closeness& c) { return c.u_to_integer; }, chosen);
        AddClosest(
            kWidth, s, 200, [](const Closeness& c) { return c.v_to_integer; }, chosen);
        AddClosest(
            kWidth, s, 150, [](const Closeness& c) { return c.face_gap; }, chosen);
        // Every 45 degrees of longitude falls between two columns (x = k (W - 1) / 8); the
        // first and last columns are 0 and -360 degrees.
        std::vector<int> columns = {0, kWidth - 1};
        for (int k = 1; k < 8; ++k) {
            const int left = k * (kWidth - 1) / 8;
            columns.push_back(left);
            columns.push_back(left + 1);
        }
        for (int x : columns) {
            for (int y = 0; y < kHeight; y += 32) chosen.insert({kWidth, s, x, y});
            chosen.insert({kWidth, s, x, kHeight - 1});
        }
        // The poles and the rows beside them; the last row in full where an index range
        // of even length puts the face centre on an integer.
        const bool full_bottom = s == 513;
        for (int y : {0, 1, kHeight - 2, kHeight - 1}) {
            const int step = y == kHeight - 1 && full_bottom ? 1 : 32;
            for (int x = y % 7; x < kWidth; x += step) chosen.insert({kWidth, s, x, y});
        }
    }
    // Two other widths whose degrees-to-radians products include some that round
    // differently when rounded once to double than through extended precision.
    for (int width : {455, 526}) {
        AddClosest(
            width, 512, 100, [](const Closeness& c) { return c.u_to_integer; }, chosen);
        AddClosest(
            width, 512, 100, [](const Closeness& c) { return c.v_to_integer; }, chosen);
        for (int y = 0; y < width / 2; y += 9) {
            for (int x = y % 5; x < width; x += 23) chosen.insert({width, 512, x, y});
        }
    }
    // The columns and rows whose angle rounds differently once than twice, in full.
    for (int width : {455, 526, 2048}) {
        for (int x = 0; x < width; ++x) {
            if (!LongitudeRoundsTwice(x, width)) continue;
            for (int y = 0; y < width / 2; ++y) chosen.insert({width, 512, x, y});
        }
        for (int y = 0; y < width / 2; ++y) {
            if (!PolarAngleRoundsTwice(y, width)) continue;
            for (int x = 0; x < width; ++x) chosen.insert({width, 512, x, y});
        }
    }
    return chosen;
}

std::string Line(const Pixel& p, const OracleEntry& e) {
    std::ostringstream line;
    line << p.x << ' ' << p.y << ' ' << e.sample.face << ' ' << e.sample.sx << ' ' << e.sample.sy
         << (e.firm ? "" : " ?");
    return line.str();
}

std::string GroupLine(const Pixel& p) {
    return "@ " + std::to_string(p.width) + ' ' + std::to_string(p.s);
}

int Write(const std::string& path) {
    const std::set<Pixel> pixels = ChoosePixels();
    std::ofstream out(path);
    out << "# Panorama pixel -> cube-cross pixel, evaluated in MPFR by tools/sampler_oracle\n"
           "# (regenerate: sampler_oracle write <this file>). \"@ width s\" starts the pixels\n"
           "# of a panorama width and face size; each line below it is x y face sx sy, face\n"
           "# 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z. A trailing \"?\" marks a pixel that some\n"
           "# faithful rounding of sine or cosine moves elsewhere (the pixel listed is the one\n"
           "# correctly rounded sine and cosine give); without it every faithful sin and cos\n"
           "# give the pixel listed.\n";
    int unsure = 0;
    std::string group;
    for (const Pixel& p : pixels) {
        if (GroupLine(p) != group) {
            group = GroupLine(p);
            out << group << '\n';
        }
        const OracleEntry entry = OracleSample(p.x, p.y, p.s, p.width);
        unsure += entry.firm ? 0 : 1;
        out << Line(p, entry) << '\n';
    }
    out.close();
    if (!out) {
        std::cerr << "sampler_oracle: cannot write " << path << '\n';
        return 1;
    }
    std::cout << pixels.size() << " pixels, " << unsure
              << " depending on the last bit of sin or cos\n";
    return 0;
}

int Check(const std::string& path, int stride) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "sampler_oracle: cannot read " << path << '\n';
        return 1;
    }
    std::string text;
    int index = 0;
    int checked = 0;
    int wrong = 0;
    Pixel p{};
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#') continue;
        std::istringstream fields(text);
        if (text[0] == '@') {
            char at;
            fields >> at >> p.width >> p.s;
            continue;
        }
        if (index++ % stride != 0) continue;
        fields >> p.x >> p.y;
        const std::string fresh = Line(p, OracleSample(p.x, p.y, p.s, p.width));
        ++checked;
        if (fresh != text) {
            ++wrong;
            std::cerr << "table: " << text << "\nfresh: " << fresh << '\n';
        }
    }
    std::cout << checked << " entries checked, " << wrong << " differ\n";
    return checked > 0 && wrong == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc == 3 && mode == "write") return Write(argv[2]);
    if ((argc == 3 || argc == 4) && mode == "check") {
        return Check(argv[2], argc == 4 ? std::max(1, std::atoi(argv[3])) : 1);
    }
    std::cerr << "usage: sampler_oracle write TABLE | sampler_oracle check TABLE [N]\n";
    return 2;
}
