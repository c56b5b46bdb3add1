// The promises the reading of a panorama's GPano XMP keeps, whatever the file:
// the packet found where the file's format keeps it within its size limit,
// and, for an image of the cropped size the packet gives (up to 128 x 128, or a small one), a
// crop taken only when it lies within its full panorama and in proportion to
// the image, whose reads along any direction stay within the image's texels.
// Shared by the XMP fuzz target (which aborts on a broken promise) and the
// regression replay (which reports it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when the file's bytes keep the promises; otherwise what is wrong.
std::string BrokenGPanoPromise(const uint8_t* data, size_t size);
