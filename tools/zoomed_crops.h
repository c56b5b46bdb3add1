// Side-by-side close-ups: the same rectangle cut from several images of one size,
// each enlarged by pixel repetition, so every source pixel stays a sharp square.
#pragma once

#include <vector>

#include "image/pixmap.h"

struct CropRectangle {
    int x, y;           // top-left pixel, inside every image
    int width, height;  // within every image from there
};

// A PIXEL_RGB888 image of the crops left to right, each zoom times larger, with gap
// white columns between them.
PixmapRef ZoomedCrops(const std::vector<PixmapRef>& images, CropRectangle crop, int zoom, int gap);
