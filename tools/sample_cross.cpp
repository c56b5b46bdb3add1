// Cross rendering: supersampled shading of every face pixel, grey elsewhere.
#include "tools/sample_cross.h"

#include "tools/sample_scene.h"

namespace {

// Column and row are counted in blocks; the pixel offset is the block index times s.
struct Block {
    int column;
    int row;
};
// Where each face sits in the cross, matching the sampler.
constexpr Block kFaceBlocks[6] = {{0, 1}, {2, 1}, {1, 0}, {1, 2}, {3, 1}, {1, 1}};

}  // namespace

// The vector is not normalised; for example, face 0 at (1, 1) gives (1, 1, 1). ShadeDirection
// divides by the length itself. The default case serves face 5 and any other value.
FaceDirection DirectionOnFace(int face, double au, double av) {
    switch (face) {
        case 0:
            return {1, av, au};
        case 1:
            return {-1, av, -au};
        case 2:
            return {au, 1, av};
        case 3:
            return {au, -1, -av};
        case 4:
            return {-au, av, 1};
        default:
            return {au, av, -1};
    }
}

PixmapRef RenderSampleCross(int faceSize, int samplesPerAxis, TexelPlacement placement,
                            SampleAveraging averaging) {
    const int s = faceSize;
    PixmapRef cross = TPixmap::Create(4 * s, 3 * s, PIXEL_RGB888, kRowAlignment);
    // The whole cross is filled grey first, so the six blocks no face writes keep that colour.
    for (int y = 0; y < cross->height; ++y) {
        for (int x = 0; x < cross->width; ++x) {
            WritePixel(*cross, x, y, kUnusedBlockArgb);
        }
    }
    // Face coordinate a = 1 - (t + offset) * scale at texel position t (u or v, the
    // texel's centre at t = u).
    const bool edges = placement == TexelPlacement::kEdgeCentres;
    // For s = 4, edge centres give scale 2/3 and offset 0, so u = 0 maps to a = 1 and u = 3 maps
    // to a = -1; texel centres give scale 0.5 and offset 0.5, so u = 0 maps to 0.75, the middle of
    // [1, 0.5].
    const double scale = edges ? 2.0 / (s - 1) : 2.0 / s;
    const double offset = edges ? 0 : 0.5;
    const int n = samplesPerAxis;
    for (int face = 0; face < 6; ++face) {
        const Block block = kFaceBlocks[face];
        for (int v = 0; v < s; ++v) {
            for (int u = 0; u < s; ++u) {
                SceneAverage average(averaging);
                for (int j = 0; j < n; ++j) {
                    for (int i = 0; i < n; ++i) {
                        // The subsamples span u - 0.5 to u + 0.5, one texel wide around its
                        // centre; for example, n = 2 gives u - 0.25 and u + 0.25.
                        const double su = u + (i + 0.5) / n - 0.5;
                        const double sv = v + (j + 0.5) / n - 0.5;
                        const FaceDirection d = DirectionOnFace(face, 1 - (su + offset) * scale,
                                                                1 - (sv + offset) * scale);
                        average.Add(ShadeDirection(d.x, d.y, d.z));
                    }
                }
                WritePixel(*cross, u + block.column * s, v + block.row * s, average.Argb());
            }
        }
    }
    return cross;
}
