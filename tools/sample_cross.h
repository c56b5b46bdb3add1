// Renders the sample scene into a horizontal cube cross (4 x 3 blocks of
// face x face pixels) with the same face table the cube-cross sampler reads.
#pragma once

#include "image/pixmap.h"
#include "tools/scene_average.h"

struct FaceDirection {
    double x, y, z;
};

// Inverse of the sampler's face table: the direction that face coordinates
// (a_u, a_v), each 1 at the left/top edge and -1 at the right/bottom, show on face
// 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z or 5 -Z.
FaceDirection DirectionOnFace(int face, double au, double av);

// Fill of the six blocks of the cross that hold no face.
constexpr uint32_t kUnusedBlockArgb = 0xFF404040;

// Where the texels of a face sit in face coordinates.
enum class TexelPlacement {
    // The cross sampler's: texel u centred on a_u = 1 - 2u/(s-1), the outer
    // texels' centres on the face edges (s >= 2).
    kEdgeCentres,
    // The centred geometry's: texel u covers a_u from 1 - 2u/s to 1 - 2(u+1)/s.
    kTexelCentres,
};

// The scene as a PIXEL_RGB888 cross of 4 s x 3 s pixels. Each pixel averages
// samplesPerAxis^2 directions spread evenly over its footprint, a texel wide around
// its centre. The defaults give the bundled sample.
PixmapRef RenderSampleCross(int faceSize, int samplesPerAxis = 3,
                            TexelPlacement placement = TexelPlacement::kEdgeCentres,
                            SampleAveraging averaging = SampleAveraging::kCodes);
