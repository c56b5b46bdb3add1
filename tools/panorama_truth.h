// The true panorama of the sample scene: every pixel the average of the scene over
// its footprint, shaded straight from directions, with no cube map in between.
// Pixels follow the converter's centred geometry: column c, row y of a W x W/2
// panorama covers longitudes -360 (c - W/4 + [0, 1)) / W degrees and polar angles
// 180 (y + [0, 1)) / (W/2) degrees, the same columns the exact geometry writes.
#pragma once

#include "image/pixmap.h"
#include "projection/face_model.h"
#include "tools/scene_average.h"

// The direction through point (column + fx, row + fy) of a panorama of width W,
// fx and fy from 0 to 1 across the pixel (0.5, 0.5 is its centre).
ViewDirection PanoramaDirection(int width, int column, int row, double fx, double fy);

// The pixel of a panorama of width W that direction d passes through.
struct PanoramaPoint {
    int column;
    int row;
};
PanoramaPoint PanoramaPointOf(int width, ViewDirection d);

// The scene as a PIXEL_RGB888 panorama of width W >= 2 (height W / 2). Each pixel
// averages samplesPerAxis^2 directions spread evenly over its footprint (as the
// sample cross averages its texels' directions) and rounds to 8 bits. Rows are
// shared among threads.
PixmapRef RenderTruePanorama(int width, int samplesPerAxis, SampleAveraging averaging, int threads);
