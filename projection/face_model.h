// The six faces of a cube map, named by where they sit in the horizontal cross
// the sampler reads: front is the centre of the middle row, right and left beside
// it, back the rightmost face of the middle row, up above front and down below.
// Every layout stores each face in (or, where it says so, turned from) the
// orientation it has in the cross, so a face texel (u, v) (u across, v down, both
// from 0 to s - 1) is the same texel whichever layout carries it.
#pragma once

// In the order of six-file sets and of ffmpeg v360's default face order.
enum class CubeFace { kRight, kLeft, kUp, kDown, kFront, kBack };
constexpr int kCubeFaceCount = 6;
constexpr CubeFace kCubeFaces[kCubeFaceCount] = {CubeFace::kRight, CubeFace::kLeft,
                                                 CubeFace::kUp,    CubeFace::kDown,
                                                 CubeFace::kFront, CubeFace::kBack};

// "right", "left", "up", "down", "front", "back".
const char* CubeFaceName(CubeFace face);

// How six face files are named. kWords: ours, above. kGl: OpenGL's cube-map
// faces, px nx py ny pz nz; kPosNeg the same as posx negx posy negy posz negz.
// OpenGL's cube-map frame (seen from inside: +Y up, +Z ahead, +X to the
// right) is ours turned half a turn about the up axis (ours has front at -Z
// and right at -X), so +X is our right, -X left, +Y up, -Y down, +Z front and
// -Z back, each image upright as in the cross, as skybox files are stored.
enum class FaceNaming { kWords, kGl, kPosNeg };
constexpr FaceNaming kFaceNamings[] = {FaceNaming::kWords, FaceNaming::kGl, FaceNaming::kPosNeg};
const char* CubeFaceName(CubeFace face, FaceNaming naming);
// "words", "gl", "posx".
const char* FaceNamingName(FaceNaming naming);

// The sampler's face number (0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z) of a face, and back.
// Right is -X and left +X: the panorama's longitude runs towards -X.
int SamplerFaceOf(CubeFace face);
CubeFace CubeFaceOfSampler(int sampler_face);

// Block (column, row) of a face in the 4 x 3 cross.
struct FaceBlock {
    int column;
    int row;
};
FaceBlock CrossBlockOf(CubeFace face);

// A view direction (+Y up); not of unit length.
struct ViewDirection {
    double x, y, z;
};

// Where a face shows direction d in face coordinates: a_u and a_v are 1 at the
// left/top edge and -1 at the right/bottom edge. Faces are chosen by the
// sampler's rule: the largest component wins, X over Y over Z on equal magnitudes.
struct FacePoint {
    CubeFace face;
    double au;
    double av;
};
FacePoint FacePointOf(ViewDirection d);

// The direction face coordinates (a_u, a_v) show on face.
ViewDirection DirectionOnFace(CubeFace face, double au, double av);

// Texel centres: texel u of a face of size s is centred on a_u = 1 - 2 (u + 0.5) / s,
// and a face coordinate falls in texel floor((1 - a) / 2 s), held to 0 .. s - 1.
double TexelCentre(int index, int s);
int TexelIndex(double a, int s);
