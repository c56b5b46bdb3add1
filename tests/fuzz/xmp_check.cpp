// Sizes above 128 x 128 are not made: the crop's arithmetic is what is checked,
// and a small image reaches every branch of it.
#include "tests/fuzz/xmp_check.h"

#include <cmath>
#include <vector>

#include "engine/cropped_panorama.h"
#include "image/gpano_xmp.h"
#include "image/stream.h"
#include "image/xmp_locate.h"
#include "sampling/cropped_panorama_reads.h"

namespace {

constexpr int kLargestImageMade = 128;

// Why the crop taken for a width x height image is not one, or "".
std::string BrokenCrop(const PanoramaCrop& crop, int width, int height) {
    const int64_t full = static_cast<int64_t>(crop.full_width) * crop.full_height;
    if (crop.width != width || crop.height != height || crop.left < 0 ||
        crop.left >= crop.full_width || crop.top < 0 || crop.width > crop.full_width ||
        static_cast<int64_t>(crop.top) + crop.height > crop.full_height ||
        full > kMaxFullPanoramaPerImagePixel * width * height) {
        return "a crop outside its full panorama or out of proportion was taken";
    }
    return "";
}

// Reads the crop along directions all round the sphere, filtered and not, so
// a read outside the image's texels shows under the address sanitizer.
void ReadAllRound(const PanoramaCrop& crop) {
    const PaddedCroppedPanorama<TexelBytes> grown(
        crop, WideBorder(SampleFilter::kLanczos3, kMaxFilterScale),
        [](int x, int y) {
            return TexelBytes{{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0, 255}};
        },
        TexelBytes{});
    const ViewDirection wide{0.3, 0.2, 0.1};
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j <= 8; ++j) {
            const double longitude = i * 3.14159265358979323846 / 8;
            const double polar = j * 3.14159265358979323846 / 8;
            const ViewDirection d{std::sin(polar) * std::cos(longitude), std::cos(polar),
                                  std::sin(polar) * std::sin(longitude)};
            SampleCroppedPanorama<NearestKernel>(grown, d);
            SampleCroppedPanorama<BilinearKernel>(grown, d);
            SampleCroppedPanoramaOver<Lanczos3Kernel>(grown, d, wide, wide, kMaxFilterScale);
        }
    }
}

}  // namespace

std::string BrokenGPanoPromise(const uint8_t* data, size_t size) {
    TMemoryView file(reinterpret_cast<const char*>(data), size);
    const std::string packet = ReadXmpPacket(file);
    if (packet.size() > kMaxXmpBytes) {
        return "a packet over the size limit was read";
    }
    const std::optional<TGPano> gpano = ReadGPanoXmp(packet);
    if (!gpano) {
        return "";
    }
    if (gpano->IsCropped() && !GPanoSizeFault(*gpano).empty()) {
        return "a packet with a size fault is taken as cropped";
    }
    // The image the packet describes, where it is small, and one it does not.
    std::vector<std::pair<int, int>> images = {{16, 8}};
    if (gpano->cropped_width >= 1 && gpano->cropped_width <= kLargestImageMade &&
        gpano->cropped_height >= 1 && gpano->cropped_height <= kLargestImageMade) {
        images.emplace_back(static_cast<int>(gpano->cropped_width),
                            static_cast<int>(gpano->cropped_height));
    }
    for (const auto& [width, height] : images) {
        const SourceGPano use = ReadSourceGPano(packet, width, height, "input");
        if (use.crop) {
            const std::string broken = BrokenCrop(*use.crop, width, height);
            if (!broken.empty()) {
                return broken;
            }
            ReadAllRound(*use.crop);
        }
        if ((use.crop && !use.refusal.empty()) || use.warning.find('\n') != std::string::npos ||
            use.refusal.find('\n') != std::string::npos) {
            return "a crop taken and refused at once, or a reason over several lines";
        }
    }
    return "";
}
