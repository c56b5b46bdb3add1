// A panorama source's GPano metadata put to use: a cropped panorama (its
// cropped area smaller than the full panorama) is placed where the metadata
// says in a full panorama before any pass reads it, the rest black (and, in
// floats, transparent), so each pixel keeps its longitude and latitude.
#pragma once

#include <optional>
#include <string>

#include "image/gpano_xmp.h"
#include "image/pixmap.h"

// The GPano of the XMP packet xmp when it names an equirectangular panorama.
std::optional<TGPano> EquirectangularGPano(const std::string& xmp);

// Places panorama, the cropped area gpano describes, into a new full panorama
// of its pixel format (true). False, panorama left as it is, when gpano is not
// cropped or does not fit (its cropped size is not the image's size), or with
// refusal set when the full panorama would pass the image limits.
bool PlaceCroppedPanorama(PixmapRef& panorama, const TGPano& gpano, std::string& refusal);
