// A cube map in memory: its layout, face size and the image (or, for the faces
// layout, the six images) holding it, with texel access through the face model.
// Both directions of the converter and the sample generator use it, so every
// layout is read and written through the one layout table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/pixmap.h"
#include "projection/cube_layouts.h"

struct CubeFaces {
    CubeLayout layout = CubeLayout::kHcross;
    int face_size = 0;
    std::vector<PixmapRef> images;  // one; six by CubeFace for the faces layout
};

// The image that holds face.
TPixmap& ImageOf(const CubeFaces& faces, CubeFace face);

// Texel (u, v) of face as packed ARGB, and its writing; 0 <= u, v < face_size.
uint32_t ReadFaceTexel(const CubeFaces& faces, CubeFace face, int u, int v);
void WriteFaceTexel(CubeFaces& faces, CubeFace face, int u, int v, uint32_t argb);

// Where texel (u, v) of a face starts in memory: origin + u * step_u + v * step_v.
struct FaceAddress {
    uint8_t* origin;
    ptrdiff_t step_u;
    ptrdiff_t step_v;
};
FaceAddress AddressOfFace(const CubeFaces& faces, CubeFace face);

// The horizontal cross as a cube map of face size face_size, without a copy:
// the cube map only reads it, and cross must outlive it.
CubeFaces FacesOfCross(const TPixmap& cross, int face_size);

// New images for layout with face size s >= 1 in format; the blocks of a cross
// that hold no face are black.
CubeFaces CreateCubeFaces(CubeLayout layout, int s, int format);

// The same face texels in layout, in the format of faces' images, each texel
// copied whole (floats too).
CubeFaces ArrangeFaces(const CubeFaces& faces, CubeLayout layout);
