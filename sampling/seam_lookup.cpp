// The seam lookup: a tap's centre as a direction, and the texel that direction falls in.
#include "sampling/seam_lookup.h"

CubeTexel SeamTexel(CubeFace face, int u, int v, int s) {
    const FacePoint point =
        FacePointOf(DirectionOnFace(face, TexelCentre(u, s), TexelCentre(v, s)));
    return {point.face, TexelIndex(point.au, s), TexelIndex(point.av, s)};
}
