// The converter's deep pass: the panorama of a deep source (PIXEL_RGBA_FLOAT),
// nearest sampled with the geometry of the ordinary pass, every texel copied
// whole (four floats), and the step from the source's encoding to the output's.
#pragma once

#include "image/pixmap.h"

// Fills panorama (PIXEL_RGBA_FLOAT, width W, height W / 2) from source
// (PIXEL_RGBA_FLOAT, face size face_size): pixel (PanoramaColumn(x), y) takes
// the texel CrossSample(x, y) names, bit for bit. The rows are shared among
// jobs threads (the bytes are the same for every number).
void RunDeepPixelPass(const TPixmap& source, int face_size, TPixmap& panorama, int jobs = 1);

// Brings the panorama's colour from the source's encoding to the output's:
// from linear light into a PNG, each channel held to [0, 1] and sRGB-encoded;
// from sRGB (PNG, JPEG) into Radiance or OpenEXR, sRGB-decoded to linear.
// Alpha is left as it is. Nothing changes when both sides agree.
void ConvertPanoramaEncoding(TPixmap& panorama, bool source_linear, bool output_linear);
