// Texels beyond a face's edges, for filters whose taps reach past them: texel
// (u, v) of a face with u or v outside 0 .. s - 1 is read where the direction of
// its centre meets the cube, so a tap just off an edge reads the neighbouring
// face's texel beside that edge, in that face's orientation. Beyond a corner
// (both u and v outside) the direction goes over the corner and is taken by one
// of the two other faces there, by the face model's rule (largest component, X
// over Y over Z on equal magnitudes). Only three faces meet at a cube's corner,
// so the grown faces give the texel diagonally beyond a face's corner the mean
// of the three corner texels there (its own and its two neighbours'): a filter
// at the very corner then weighs the three faces alike.
#pragma once

#include <cstddef>
#include <memory>

#include "projection/centred_geometry.h"
#include "sampling/cube_texels.h"

// The in-face texel standing for texel (u, v) of face, face size s >= 1; inside
// the face it is (u, v) itself.
CubeTexel SeamTexel(CubeFace face, int u, int v, int s);

// Every face grown by a border of texels on each side, the border filled
// through SeamTexel (and the four texels diagonally beyond its corners with the
// mean of three), so a filter reads any tap within border of a face by plain
// indexing. Texel is TexelBytes or TexelFloats.
template <class Texel>
class PaddedCube {
  public:
    // read(face, u, v) gives texel (u, v) of face, 0 <= u, v < s.
    template <class Read>
    PaddedCube(int s, int border, Read read)
        : PaddedCube(s, border, read, [](const auto& fill) {
              for (const CubeFace face : kCubeFaces) {
                  fill(face);
              }
          }) {}

    // The same, each_face(fill) calling fill(face) once for every face, on
    // any threads at once: a face's texels are written by its own fill alone.
    template <class Read, class EachFace>
    PaddedCube(int s, int border, Read read, EachFace each_face)
        : s_(s), border_(border), side_(s + 2 * border) {
        // Every texel is written below, so the block starts uncleared.
        texels_.reset(new Texel[static_cast<size_t>(kCubeFaceCount) * side_ * side_]);
        each_face([&](CubeFace face) { FillFace(face, read); });
    }

    int FaceSize() const { return s_; }
    int Border() const { return border_; }
    // Texel (u, v) of face, -border <= u, v < s + border.
    const Texel& At(CubeFace face, int u, int v) const { return texels_[IndexOf(face, u, v)]; }
    // Texels of one row are adjacent: At(face, u + 1, v) is At(face, u, v) + 1.
    const Texel* Row(CubeFace face, int v) const { return &texels_[IndexOf(face, 0, v)]; }

  private:
    template <class Read>
    void FillFace(CubeFace face, Read& read) {
        const int s = s_;
        const int border = border_;
        for (int v = -border; v < s + border; ++v) {
            const bool row_inside = v >= 0 && v < s;
            for (int u = -border; u < s + border; ++u) {
                if (row_inside && u >= 0 && u < s) {
                    Mutable(face, u, v) = read(face, u, v);
                } else {
                    const CubeTexel texel = SeamTexel(face, u, v, s);
                    Mutable(face, u, v) = read(texel.face, texel.u, texel.v);
                }
            }
        }
        if (border > 0) {
            for (const int u : {-1, s}) {
                for (const int v : {-1, s}) {
                    const int inside_u = u < 0 ? 0 : s - 1;
                    const int inside_v = v < 0 ? 0 : s - 1;
                    Mutable(face, u, v) = MeanOfThree(At(face, inside_u, inside_v),
                                                      At(face, u, inside_v), At(face, inside_u, v));
                }
            }
        }
    }

    size_t IndexOf(CubeFace face, int u, int v) const {
        return (static_cast<size_t>(face) * side_ + static_cast<size_t>(v + border_)) * side_ +
               static_cast<size_t>(u + border_);
    }
    Texel& Mutable(CubeFace face, int u, int v) { return texels_[IndexOf(face, u, v)]; }

    int s_;
    int border_;
    int side_;
    std::unique_ptr<Texel[]> texels_;
};
