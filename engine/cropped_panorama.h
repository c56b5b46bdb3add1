// A panorama source's GPano metadata checked against the image and put to
// use: an equirectangular packet names the image a panorama (its aspect as
// meant), and a cropped one says where the image lies in a larger full
// panorama, which is read as a partial panorama (engine/cropped_panorama_pass.h)
// and never made. A packet that cannot describe the image is set aside with
// one warning, the image read whole by its own shape, as if it had none: the
// pixels are good, and metadata goes stale when an image is resized or edited
// after it was tagged. Only a full panorama out of all proportion to the image
// is refused: no real crop keeps under 1/64 of its panorama, and that is how
// a small file claims a vast one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sampling/cropped_panorama_reads.h"

// The most pixels a full panorama may have for each pixel of its image.
inline constexpr int64_t kMaxFullPanoramaPerImagePixel = 64;

struct SourceGPano {
    bool named_equirectangular = false;  // a packet that fits the image names it so
    std::optional<PanoramaCrop> crop;    // the image is part of a larger panorama
    std::string warning;                 // the packet set aside, and why (one line)
    std::string refusal;                 // why the image is not taken (one line)
};

// What the XMP packet xmp (empty: none) says of the image_width x
// image_height panorama source called name.
SourceGPano ReadSourceGPano(const std::string& xmp, int image_width, int image_height,
                            const std::string& name);
