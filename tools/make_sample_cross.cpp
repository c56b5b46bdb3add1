// make_sample_cross: writes the bundled sample cube cross as a PNG, or the same
// faces in another cube-map layout (for faces, six files: OUTPUT holds {face}).
// Usage: make_sample_cross OUTPUT.png [FACE_SIZE] [--layout NAME]
//   (face size 512 gives the 2048 x 1536 cross)
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "engine/cube_faces.h"
#include "engine/layout_source.h"
#include "image/png_writer.h"
#include "tools/sample_cross.h"

namespace {

constexpr int kDefaultFaceSize = 512;
// 2 is the smallest face with two distinct pixel centres; 4096 keeps the cross
// (16384 x 12288, 576 MiB) within reach of an ordinary machine.
constexpr int kMinFaceSize = 2;
constexpr int kMaxFaceSize = 4096;
// The sample is bundled, so it is written as small as the PNG writer can make it.
constexpr int kCompressionLevel = 9;

constexpr const char* kUsage = "usage: make_sample_cross OUTPUT.png [FACE_SIZE] [--layout NAME]\n";

// The sample's faces in layout: the cross as rendered (its unused blocks grey),
// or its face texels re-arranged.
CubeFaces SampleInLayout(int face_size, CubeLayout layout) {
    const CubeFaces cross{CubeLayout::kHcross, face_size, {RenderSampleCross(face_size)}};
    return layout == CubeLayout::kHcross ? cross : ArrangeFaces(cross, layout);
}

bool Save(const TPixmap& image, const std::string& output) {
    if (SavePixmapAsPng(image, output, kCompressionLevel) != 1) {
        std::fprintf(stderr, "make_sample_cross: cannot write '%s'\n", output.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CubeLayout layout = CubeLayout::kHcross;
    if (argc >= 3 && std::string(argv[argc - 2]) == "--layout") {
        const std::optional<CubeLayout> named = CubeLayoutNamed(argv[argc - 1]);
        if (!named) {
            std::fprintf(stderr, "make_sample_cross: no layout '%s'\n", argv[argc - 1]);
            return 2;
        }
        layout = *named;
        argc -= 2;
    }
    if (argc < 2 || argc > 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string output = argv[1];
    int faceSize = kDefaultFaceSize;
    if (argc == 3) {
        char* end = nullptr;
        const long value = std::strtol(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || value < kMinFaceSize || value > kMaxFaceSize) {
            std::fprintf(stderr,
                         "make_sample_cross: face size '%s' is not an integer from %d to %d\n",
                         argv[2], kMinFaceSize, kMaxFaceSize);
            return 2;
        }
        faceSize = static_cast<int>(value);
    }
    try {
        const CubeFaces faces = SampleInLayout(faceSize, layout);
        if (layout != CubeLayout::kFaces) {
            return Save(*faces.images.front(), output) ? 0 : 1;
        }
        for (const CubeFace face : kCubeFaces) {
            if (!Save(ImageOf(faces, face), FaceFileName(output, face))) {
                return 1;
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_sample_cross: '%s': %s\n", output.c_str(), error.what());
        return 1;
    }
    return 0;
}
