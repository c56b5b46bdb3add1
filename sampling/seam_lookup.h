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
// indexing. Texel is TexelBytes or TexelFloats. Its rows (each face's grown rows
// in turn) are grown independently of one another, so threads may share them.
template <class Texel>
class PaddedCube {
  public:
    // read(face, u, v) gives texel (u, v) of face, 0 <= u, v < s.
    template <class Read>
    PaddedCube(int s, int border, Read read) : PaddedCube(s, border) {
        GrowRows(0, Rows(), read);
    }
    // The texels not yet there: GrowRows makes every row once.
    PaddedCube(int s, int border)
        : s_(s),
          border_(border),
          side_(s + 2 * border),
          // Not zeroed: every texel is written once, by whichever thread grows its row.
          texels_(std::make_unique_for_overwrite<Texel[]>(static_cast<size_t>(kCubeFaceCount) *
                                                          side_ * side_)) {}

    // The grown rows of every face, one after another.
    int Rows() const { return kCubeFaceCount * side_; }
    // Makes rows row_begin .. row_end - 1, read as in the first constructor.
    template <class Read>
    void GrowRows(int row_begin, int row_end, const Read& read) {
        for (int row = row_begin; row < row_end; ++row) {
            GrowRow(kCubeFaces[row / side_], row % side_ - border_, read);
        }
    }

    int FaceSize() const { return s_; }
    int Border() const { return border_; }
    // Texel (u, v) of face, -border <= u, v < s + border.
    const Texel& At(CubeFace face, int u, int v) const { return texels_[IndexOf(face, u, v)]; }
    // Texels of one row are adjacent: At(face, u + 1, v) is At(face, u, v) + 1.
    const Texel* Row(CubeFace face, int v) const { return &texels_[IndexOf(face, 0, v)]; }

  private:
    // The texel read where (u, v) of face stands, inside or beyond its edges.
    template <class Read>
    Texel Grown(CubeFace face, int u, int v, const Read& read) const {
        if (u >= 0 && u < s_ && v >= 0 && v < s_) {
            return read(face, u, v);
        }
        const CubeTexel texel = SeamTexel(face, u, v, s_);
        return read(texel.face, texel.u, texel.v);
    }

    template <class Read>
    void GrowRow(CubeFace face, int v, const Read& read) {
        for (int u = -border_; u < s_ + border_; ++u) {
            Mutable(face, u, v) = Grown(face, u, v, read);
        }
        // The texels diagonally beyond the corners: the mean of the corner
        // texel and the two grown beside it, read afresh so the row needs no
        // other row.
        if (border_ > 0 && (v == -1 || v == s_)) {
            const int inside_v = v < 0 ? 0 : s_ - 1;
            for (const int u : {-1, s_}) {
                const int inside_u = u < 0 ? 0 : s_ - 1;
                Mutable(face, u, v) =
                    MeanOfThree(Grown(face, inside_u, inside_v, read),
                                Grown(face, u, inside_v, read), Grown(face, inside_u, v, read));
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
