// The conversion of cube2latlon-convert when the source or the options go
// beyond 8-bit RGB (16 bits, alpha, Radiance HDR, OpenEXR): the same steps as
// the ordinary one, on the deep chain, pass and writers. A cube map in another
// layout is read through the face model into a cross first, every texel whole.
#pragma once

#include <string>

#include "convert/convert_options.h"

// Writes one whole line to standard error (the program's progress-aware one).
using DeepSay = void (*)(const std::string& line);

// Load, check, the deep pass, the change of encoding, the save. input_bytes
// holds standard input when INPUT is "-" (read by the caller to see what it
// is), and is null otherwise. Says what went wrong (and the time) through say
// and returns the exit status.
int ConvertDeep(const ConvertOptions& options, std::string* input_bytes, DeepSay say);

// Whether the options and INPUT take the deep conversion (in either
// direction): options beyond 8-bit RGB, or a file (the first face of a faces
// INPUT, the panorama with --to) only the deep chain reads.
bool TakesDeepConversion(const ConvertOptions& options);
