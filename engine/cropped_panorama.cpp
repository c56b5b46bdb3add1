// The cropped area's left edge may lie anywhere in longitude, so its columns
// wrap round the full panorama's right edge; its rows never wrap (the top is
// the north pole).
#include "engine/cropped_panorama.h"

#include <algorithm>
#include <cstring>

#include "image/loader.h"

std::optional<TGPano> EquirectangularGPano(const std::string& xmp) {
    if (xmp.empty()) {
        return std::nullopt;
    }
    const std::optional<TGPano> gpano = ReadGPanoXmp(xmp);
    return gpano && gpano->IsEquirectangular() ? gpano : std::nullopt;
}

bool PlaceCroppedPanorama(PixmapRef& panorama, const TGPano& gpano, std::string& refusal) {
    refusal.clear();
    const TPixmap& cropped = *panorama;
    if (!gpano.IsCropped() || gpano.cropped_width != cropped.width ||
        gpano.cropped_height != cropped.height) {
        return false;
    }
    const int bytes = BytesPerPixel(cropped.format);
    LoadFailure failure;
    if (!WithinImageLimits(gpano.full_width, gpano.full_height, bytes, failure)) {
        refusal = "its full panorama of " + std::to_string(gpano.full_width) + " x " +
                  std::to_string(gpano.full_height) + " (GPano) is " + failure.detail;
        return false;
    }
    PixmapRef full =
        TPixmap::Create(gpano.full_width, gpano.full_height, cropped.format, kRowAlignment);
    std::memset(full->pixels, 0, full->capacity);
    const int first_run = std::min(cropped.width, gpano.full_width - gpano.cropped_left);
    for (int y = 0; y < cropped.height; ++y) {
        const uint8_t* in = PixelPtr(cropped, 0, y);
        uint8_t* out = PixelPtr(*full, 0, gpano.cropped_top + y);
        std::memcpy(out + static_cast<size_t>(gpano.cropped_left) * bytes, in,
                    static_cast<size_t>(first_run) * bytes);
        std::memcpy(out, in + static_cast<size_t>(first_run) * bytes,
                    static_cast<size_t>(cropped.width - first_run) * bytes);
    }
    panorama = full;
    return true;
}
