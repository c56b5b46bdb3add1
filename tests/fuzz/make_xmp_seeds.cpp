// Writes the GPano XMP seeds and regression inputs of the XMP fuzz target, in
// each of the four places a format keeps XMP (a JPEG's APP1 segment, a PNG's
// iTXt chunk, a WebP's "XMP " chunk, a TIFF's tag 700), each through our own
// encoder: fuzz_make_xmp_seeds SEEDS_FOLDER REGRESSIONS_FOLDER.
//   seeds/xmp/cropped.*        a 16 x 8 crop of a 64 x 32 panorama, wrapping
//                              round its right edge
//   seeds/xmp/whole.*          a whole 16 x 8 panorama, turned
//   regressions/xmp_reader-crop-top-wraps*.*       a 128 x 64 crop whose top
//                              row, 2147483600 or 2147483647, wrapped an int
//   regressions/xmp_reader-full-out-of-proportion.*  a 128 x 64 image claiming
//                              a 65536 x 16384 panorama
#include <cstdio>
#include <string>

#include "image/codec_registry.h"
#include "image/gpano_xmp.h"
#include "image/stream.h"

namespace {

class FileOut : public TStream {
  public:
    explicit FileOut(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {}
    ~FileOut() override {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    size_t Read(void*, size_t) override { return 0; }
    size_t Write(const void* buffer, size_t size) override {
        return file_ != nullptr ? std::fwrite(buffer, 1, size, file_) : 0;
    }
    long Position() override { return file_ != nullptr ? std::ftell(file_) : -1; }
    bool Seek(long at) override { return file_ != nullptr && std::fseek(file_, at, SEEK_SET) == 0; }
    bool Flush() override { return file_ != nullptr && std::fflush(file_) == 0; }

  private:
    std::FILE* file_;
};

TGPano Crop(int64_t full_width, int64_t full_height, int64_t width, int64_t height, int64_t left,
            int64_t top) {
    TGPano gpano;
    gpano.full_width = full_width;
    gpano.full_height = full_height;
    gpano.cropped_width = width;
    gpano.cropped_height = height;
    gpano.cropped_left = left;
    gpano.cropped_top = top;
    return gpano;
}

bool WriteAll(const std::string& stem, const TGPano& gpano) {
    const int width = static_cast<int>(gpano.cropped_width);
    const int height = static_cast<int>(gpano.cropped_height);
    const PixmapRef pixels = TPixmap::Create(width, height, PIXEL_RGB888, kRowAlignment);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            WritePixel(*pixels, x, y,
                       0xFF000000u | static_cast<uint32_t>((x * 255 / width) << 16 |
                                                           (y * 255 / height) << 8 | 128));
        }
    }
    const std::string packet = GPanoXmpPacket(gpano);
    const struct {
        const char* codec;
        const char* extension;
    } carriers[] = {{"jpeg", ".jpg"}, {"png", ".png"}, {"webp", ".webp"}, {"tiff", ".tif"}};
    for (const auto& carrier : carriers) {
        const TImageCodec* codec = FindCodecByName(carrier.codec);
        if (codec == nullptr) {
            std::fprintf(stderr, "no %s encoder in this build\n", carrier.codec);
            return false;
        }
        TEncodeRequest request;
        request.quality = 50;
        request.compression = 9;
        request.xmp = packet;
        FileOut file(stem + carrier.extension);
        SaveFailure failure;
        if (!EncodeImage(*codec, *pixels, request, file, failure)) {
            std::fprintf(stderr, "%s%s not written\n", stem.c_str(), carrier.extension);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SEEDS_FOLDER REGRESSIONS_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string seeds = std::string(argv[1]) + "/xmp/";
    const std::string regressions = std::string(argv[2]) + "/xmp_reader-";
    TGPano turned = Crop(16, 8, 16, 8, 0, 0);
    turned.heading = 330;
    turned.pitch = 10;
    const bool written =
        WriteAll(seeds + "cropped", Crop(64, 32, 16, 8, 56, 4)) &&
        WriteAll(seeds + "whole", turned) &&
        WriteAll(regressions + "crop-top-wraps", Crop(256, 128, 128, 64, 64, 2147483600)) &&
        WriteAll(regressions + "crop-top-wraps-at-int-max",
                 Crop(256, 128, 128, 64, 64, 2147483647)) &&
        WriteAll(regressions + "full-out-of-proportion", Crop(65536, 16384, 128, 64, 0, 0));
    return written ? 0 : 1;
}
