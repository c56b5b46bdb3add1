// Renders the sample scene into a horizontal cube cross (4 x 3 blocks of
// face x face pixels) with the same face table the cube-cross sampler reads.
#pragma once

#include "image/pixmap.h"

struct FaceDirection {
    double x, y, z;
};

// Inverse of the sampler's face table: the direction that face coordinates
// (a_u, a_v), each 1 at the left/top edge and -1 at the right/bottom, show on face
// 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z or 5 -Z.
FaceDirection DirectionOnFace(int face, double au, double av);

// Fill of the six blocks of the cross that hold no face.
constexpr uint32_t kUnusedBlockArgb = 0xFF404040;

// The scene as a PIXEL_RGB888 cross of 4 s x 3 s pixels, s >= 2. Each pixel averages
// samplesPerAxis^2 directions spread evenly over its footprint; pixel (u, v) of a
// face is centred on a_u = 1 - 2u/(s-1), a_v = 1 - 2v/(s-1).
PixmapRef RenderSampleCross(int faceSize, int samplesPerAxis = 3);
