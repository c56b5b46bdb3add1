// Every check is made in 64 bits on the values as written, before any of them
// is narrowed to the image's ints: the full size against the crop and the
// offsets (image/gpano_xmp.h), the crop against the image, and the full
// panorama's pixels against the image's.
#include "engine/cropped_panorama.h"

#include "image/gpano_xmp.h"

namespace {

std::string Size(int64_t width, int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

SourceGPano ReadSourceGPano(const std::string& xmp, int image_width, int image_height,
                            const std::string& name) {
    SourceGPano use;
    const std::optional<TGPano> read = xmp.empty() ? std::nullopt : ReadGPanoXmp(xmp);
    if (!read || !read->IsEquirectangular()) {
        return use;
    }
    const TGPano& gpano = *read;
    const auto set_aside = [&](const std::string& why) {
        use.warning = name + ": its GPano XMP is set aside (" + why +
                      "); the image is read as a whole panorama";
        return use;
    };
    const std::string fault = GPanoSizeFault(gpano);
    if (!fault.empty()) {
        return set_aside(fault);
    }
    if (!gpano.IsCropped()) {
        // A whole panorama, whatever sizes it gives (an image resized since).
        use.named_equirectangular = true;
        return use;
    }
    if (gpano.cropped_width != image_width || gpano.cropped_height != image_height) {
        return set_aside("its cropped area of " + Size(gpano.cropped_width, gpano.cropped_height) +
                         " is not the image's " + Size(image_width, image_height));
    }
    // full_width * full_height > the most, without the product (which may
    // pass 64 bits): the image's pixels are at most about 2^32.
    const int64_t most =
        kMaxFullPanoramaPerImagePixel * static_cast<int64_t>(image_width) * image_height;
    if (gpano.full_width > most / gpano.full_height) {
        use.refusal = name + ": its GPano full panorama of " +
                      Size(gpano.full_width, gpano.full_height) + " is more than " +
                      std::to_string(kMaxFullPanoramaPerImagePixel) + " times the " +
                      Size(image_width, image_height) + " image; refused as out of proportion";
        return use;
    }
    // Within the ratio every value fits an int: the full width is at most 64
    // image widths, the full height 64 image heights.
    use.named_equirectangular = true;
    use.crop = PanoramaCrop{static_cast<int>(gpano.full_width),
                            static_cast<int>(gpano.full_height),
                            static_cast<int>(gpano.cropped_left),
                            static_cast<int>(gpano.cropped_top),
                            image_width,
                            image_height};
    return use;
}
