// The conversion of cube2latlon-convert when the source or the options go
// beyond 8-bit RGB (16 bits, alpha, Radiance HDR, OpenEXR): the same steps as
// the ordinary one, on the deep chain, pass and writers.
#pragma once

#include <string>

#include "app/convert_options.h"

// Load, check, the deep pass, the change of encoding, the save. input_bytes
// holds standard input when INPUT is "-" (read by the caller to see what it
// is), and is null otherwise. Says what went wrong on standard error and
// returns the exit status.
int ConvertDeep(const ConvertOptions& options, std::string* input_bytes);
