// make_sample_cross: writes the bundled sample cube cross as a PNG.
// Usage: make_sample_cross OUTPUT.png [FACE_SIZE]   (face size 512 gives 2048 x 1536)
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_sample_cross OUTPUT.png [FACE_SIZE]\n");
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
        const PixmapRef cross = RenderSampleCross(faceSize);
        if (SavePixmapAsPng(*cross, output, kCompressionLevel) != 1) {
            std::fprintf(stderr, "make_sample_cross: cannot write '%s'\n", output.c_str());
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_sample_cross: '%s': %s\n", output.c_str(), error.what());
        return 1;
    }
    return 0;
}
