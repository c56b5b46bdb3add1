// Which pixels of a centred panorama look at a cube map near a face edge: the
// pixels a filter that clamps or wraps inside one face gets wrong.
#pragma once

#include <cstdint>
#include <vector>

// One byte per pixel of a W x W/2 panorama, row by row: 1 where the direction
// through the pixel's centre lies within texels texels of an edge of its face on a
// cube of face size s, 0 elsewhere.
std::vector<uint8_t> SeamMask(int width, int s, double texels = 1.5);
