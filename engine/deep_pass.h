// The step of a deep result (PIXEL_RGBA_FLOAT) from the source's encoding to
// the output's. The deep passes themselves are the 8-bit ones on floats
// (engine/pixel_pass.h, engine/face_pass.h, engine/sampled_pass.h).
#pragma once

#include "image/pixmap.h"

// Brings the panorama's colour from the source's encoding to the output's:
// from linear light into a PNG, each channel held to [0, 1] and sRGB-encoded;
// from sRGB (PNG, JPEG) into Radiance or OpenEXR, sRGB-decoded to linear.
// Alpha is left as it is. Nothing changes when both sides agree.
void ConvertPanoramaEncoding(TPixmap& panorama, bool source_linear, bool output_linear);
