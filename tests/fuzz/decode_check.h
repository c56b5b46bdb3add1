// The promises every decode keeps, whatever the input: a pixmap of a source
// format (the deep decoders' float one too) within the size limits with every row
// readable, or null with a reason.
// Shared by the fuzz targets (which abort on a broken promise) and the
// hostile-input tests (which report it).
#pragma once

#include <string>

#include "image/loader.h"

// Empty when pixmap and failure keep the promises; otherwise what is wrong.
// require_reason: a null result must carry a failure kind (LoadPixmapFromUrl
// always gives one; a decoder that does not recognise its data may not).
std::string BrokenDecodePromise(const PixmapRef& pixmap, const LoadFailure& failure,
                                bool require_reason);

// For the fuzz targets: prints the broken promise and aborts, so libFuzzer
// keeps the input as a crash.
void AbortOnBrokenPromise(const PixmapRef& pixmap, const LoadFailure& failure, bool require_reason);
