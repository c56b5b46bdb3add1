// The way back beyond 8-bit RGB: a deep panorama (16 bits, alpha, Radiance
// HDR, OpenEXR) or deep options with --to, into a cube map in any layout,
// written with the deep writers, one image or six files.
#pragma once

#include <string>

#include "convert/convert_options.h"
#include "convert/deep_conversion.h"

// Load, check, the timed pass into float faces, the change of encoding, the
// save of every image. input_bytes holds standard input when PANORAMA is "-"
// (read by the caller to see what it is), and is null otherwise. Says what
// went wrong (and the time) through say and returns the exit status.
int ConvertDeepToCube(const ConvertOptions& options, std::string* input_bytes, DeepSay say);
