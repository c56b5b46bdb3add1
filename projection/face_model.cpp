// The face model: names, the sampler's face numbers and cross blocks, and the
// face table in both directions, written once for every layout and geometry.
#include "projection/face_model.h"

#include <cmath>

namespace {

struct FaceFacts {
    const char* name;
    int sampler_face;
    FaceBlock block;
};
// By CubeFace. The blocks are the sampler's face table, read by position.
constexpr FaceFacts kFacts[kCubeFaceCount] = {
    {"right", 1, {2, 1}}, {"left", 0, {0, 1}},  {"up", 2, {1, 0}},
    {"down", 3, {1, 2}},  {"front", 5, {1, 1}}, {"back", 4, {3, 1}},
};

int Index(CubeFace face) { return static_cast<int>(face); }

}  // namespace

const char* CubeFaceName(CubeFace face) { return kFacts[Index(face)].name; }

const char* CubeFaceName(CubeFace face, FaceNaming naming) {
    // By CubeFace: right, left, up, down, front, back.
    constexpr const char* kGl[kCubeFaceCount] = {"px", "nx", "py", "ny", "pz", "nz"};
    constexpr const char* kPosNeg[kCubeFaceCount] = {"posx", "negx", "posy",
                                                     "negy", "posz", "negz"};
    switch (naming) {
        case FaceNaming::kGl:
            return kGl[Index(face)];
        case FaceNaming::kPosNeg:
            return kPosNeg[Index(face)];
        case FaceNaming::kWords:
            break;
    }
    return CubeFaceName(face);
}

const char* FaceNamingName(FaceNaming naming) {
    switch (naming) {
        case FaceNaming::kGl:
            return "gl";
        case FaceNaming::kPosNeg:
            return "posx";
        case FaceNaming::kWords:
            break;
    }
    return "words";
}

int SamplerFaceOf(CubeFace face) { return kFacts[Index(face)].sampler_face; }

CubeFace CubeFaceOfSampler(int sampler_face) {
    for (const CubeFace face : kCubeFaces) {
        if (SamplerFaceOf(face) == sampler_face) {
            return face;
        }
    }
    return CubeFace::kLeft;  // the sampler's face 0, its choice when no axis wins
}

FaceBlock CrossBlockOf(CubeFace face) { return kFacts[Index(face)].block; }

FacePoint FacePointOf(ViewDirection d) {
    // The sampler's dominant-axis test: strict comparisons in the order X, Y, Z.
    double m = 0;
    int axis = -1;
    if (std::fabs(d.x) > m) {
        axis = 0;
        m = std::fabs(d.x);
    }
    if (std::fabs(d.y) > m) {
        axis = 1;
        m = std::fabs(d.y);
    }
    if (std::fabs(d.z) > m) {
        axis = 2;
        m = std::fabs(d.z);
    }
    if (axis < 0) {
        return {CubeFace::kLeft, 0, 0};
    }
    // The a_u and a_v columns of the sampler's face table.
    if (axis == 0) {
        return d.x > 0 ? FacePoint{CubeFace::kLeft, d.z / m, d.y / m}
                       : FacePoint{CubeFace::kRight, -d.z / m, d.y / m};
    }
    if (axis == 1) {
        return d.y > 0 ? FacePoint{CubeFace::kUp, d.x / m, d.z / m}
                       : FacePoint{CubeFace::kDown, d.x / m, -d.z / m};
    }
    return d.z > 0 ? FacePoint{CubeFace::kBack, -d.x / m, d.y / m}
                   : FacePoint{CubeFace::kFront, d.x / m, d.y / m};
}

ViewDirection DirectionOnFace(CubeFace face, double au, double av) {
    switch (face) {
        case CubeFace::kLeft:
            return {1, av, au};
        case CubeFace::kRight:
            return {-1, av, -au};
        case CubeFace::kUp:
            return {au, 1, av};
        case CubeFace::kDown:
            return {au, -1, -av};
        case CubeFace::kBack:
            return {-au, av, 1};
        case CubeFace::kFront:
            break;
    }
    return {au, av, -1};
}

double TexelCentre(int index, int s) { return 1 - 2 * (index + 0.5) / s; }

int TexelIndex(double a, int s) {
    const double position = std::floor((1 - a) * 0.5 * s);
    if (!(position >= 0)) {
        return 0;
    }
    return position >= s - 1 ? s - 1 : static_cast<int>(position);
}
