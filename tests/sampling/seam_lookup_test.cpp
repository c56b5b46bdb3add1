// The seam lookup at every edge and corner of the cube: a tap just off a face
// lands on another face's edge (or corner) texel whose centre looks where the
// tap looks (within a texel), and stepping back off that texel returns to
// where the tap started. Nothing here comes from a table of neighbours.
#include "sampling/seam_lookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

ViewDirection Unit(ViewDirection d) {
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return {d.x / length, d.y / length, d.z / length};
}

// Radians between the centres of texel (u, v) of face (any u, v) and of texel.
double AngleBetween(CubeFace face, int u, int v, const CubeTexel& texel, int s) {
    const ViewDirection a = Unit(DirectionOnFace(face, TexelCentre(u, s), TexelCentre(v, s)));
    const ViewDirection b =
        Unit(DirectionOnFace(texel.face, TexelCentre(texel.u, s), TexelCentre(texel.v, s)));
    return std::acos(std::fmin(1.0, a.x * b.x + a.y * b.y + a.z * b.z));
}

bool OnEdge(int index, int s) { return index == 0 || index == s - 1; }

std::string Describe(CubeFace face, int u, int v) {
    return std::string(CubeFaceName(face)) + " (" + std::to_string(u) + ", " + std::to_string(v) +
           ")";
}

TEST(SeamLookup, ATapOffAnEdgeReadsTheNeighbourBesideIt) {
    for (const int s : {4, 5}) {
        // The angle of the narrowest texel, one at a face's corner.
        const double texel_angle =
            AngleBetween(CubeFace::kFront, 0, 0, {CubeFace::kFront, 1, 0}, s);
        for (const CubeFace face : kCubeFaces) {
            for (int i = 0; i < s; ++i) {
                // Off the left, right, top and bottom edges at position i.
                const int taps[4][2] = {{-1, i}, {s, i}, {i, -1}, {i, s}};
                const int inside[4][2] = {{0, i}, {s - 1, i}, {i, 0}, {i, s - 1}};
                for (int t = 0; t < 4; ++t) {
                    const int u = taps[t][0];
                    const int v = taps[t][1];
                    SCOPED_TRACE("s " + std::to_string(s) + ", tap " + Describe(face, u, v));
                    const CubeTexel n = SeamTexel(face, u, v, s);
                    EXPECT_NE(n.face, face);
                    EXPECT_TRUE(OnEdge(n.u, s) || OnEdge(n.v, s)) << Describe(n.face, n.u, n.v);
                    EXPECT_LT(AngleBetween(face, u, v, n, s), texel_angle);
                    // Back off n's edge towards the face the tap came from.
                    const int back[4][2] = {
                        {n.u - 1, n.v}, {n.u + 1, n.v}, {n.u, n.v - 1}, {n.u, n.v + 1}};
                    bool returns = false;
                    for (const auto& b : back) {
                        const bool off = b[0] < 0 || b[0] >= s || b[1] < 0 || b[1] >= s;
                        const CubeTexel r = SeamTexel(n.face, b[0], b[1], s);
                        returns = returns || (off && r.face == face && r.u == inside[t][0] &&
                                              r.v == inside[t][1]);
                    }
                    EXPECT_TRUE(returns) << "from " << Describe(n.face, n.u, n.v);
                }
            }
        }
    }
}

TEST(SeamLookup, ATapBeyondACornerReadsACornerOfAFaceMeetingThere) {
    const int s = 4;
    for (const CubeFace face : kCubeFaces) {
        for (const int cu : {0, s - 1}) {
            for (const int cv : {0, s - 1}) {
                const int u = cu == 0 ? -1 : s;
                const int v = cv == 0 ? -1 : s;
                SCOPED_TRACE("tap " + Describe(face, u, v));
                const CubeTexel n = SeamTexel(face, u, v, s);
                // The faces meeting at this corner are those beyond its two edges.
                const CubeFace beside_u = SeamTexel(face, u, cv, s).face;
                const CubeFace beside_v = SeamTexel(face, cu, v, s).face;
                EXPECT_TRUE(n.face == beside_u || n.face == beside_v) << Describe(n.face, n.u, n.v);
                EXPECT_TRUE(OnEdge(n.u, s) && OnEdge(n.v, s)) << Describe(n.face, n.u, n.v);
                // The corner texels of the three faces all touch the cube's corner.
                const double texel_angle = AngleBetween(face, 0, 0, {face, 1, 1}, s);
                EXPECT_LT(AngleBetween(face, u, v, n, s), texel_angle);
            }
        }
    }
}

TEST(SeamLookup, InsideAFaceATexelIsItself) {
    const int s = 3;
    for (const CubeFace face : kCubeFaces) {
        for (int v = 0; v < s; ++v) {
            for (int u = 0; u < s; ++u) {
                const CubeTexel t = SeamTexel(face, u, v, s);
                EXPECT_TRUE(t.face == face && t.u == u && t.v == v) << Describe(face, u, v);
            }
        }
    }
}

}  // namespace
