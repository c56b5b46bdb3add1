// The converter's video frames: INPUT (a file, or "-" for standard input)
// read as a stream of frames, converted frame by frame by the engine's
// stream job and written to OUTPUT (a file replaced whole, or "-"), in the
// same format. Says what went wrong, or with --time how fast it went.
#pragma once

#include "convert/convert_options.h"

// The exit status of the stream options ask for.
int RunStreamCommand(const ConvertOptions& options);
