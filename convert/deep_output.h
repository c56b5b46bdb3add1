// Writing the deep panorama in the kind of file the options name (PNG of 8 or
// 16 bits, Radiance HDR, OpenEXR), to a file (replaced only by a whole new
// one, as image/output_file.h says) or to standard output.
#pragma once

#include <string>

#include "convert/convert_options.h"
#include "image/pixmap.h"
#include "image/save_failure.h"

// pixels: PIXEL_RGBA_FLOAT in the output's encoding. target is a file name or
// kStandardStreamName. False with failure saying why; an existing file is then
// as it was.
bool SaveDeepPanorama(const TPixmap& pixels, const ConvertOptions& options,
                      const std::string& target, SaveFailure& failure);
