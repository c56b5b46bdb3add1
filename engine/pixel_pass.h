// The exact pass: every panorama pixel, row by row, takes the colour of the
// face texel the cross sampler names and is written to the sampler's column.
// Shared by the window program and the converter.
#pragma once

#include "engine/cube_faces.h"
#include "image/pixmap.h"

// Asked before every pixel; true stops the pass at once.
using StopTest = bool (*)();

// Fills panorama (width W, height W / 2) from a cube map in any layout (a
// cross as FacesOfCross gives it), its faces read in place: 8-bit
// faces (formats 1, 4, 6) into a format-4 panorama, or deep faces into a deep
// panorama (PIXEL_RGBA_FLOAT both, every texel copied whole, bit for bit). Any
// layout gives the bytes the cross gives for the same face texels. Returns false
// when stop_requested said stop (the panorama is then incomplete), true when
// every pixel was written. stop_requested may be null: nothing to test.
bool RunExactPass(const CubeFaces& faces, TPixmap& panorama, StopTest stop_requested);
// Rows row_begin .. row_end - 1 of it, with no stop test: every pixel depends
// on its own position alone, so disjoint row ranges may run at the same time
// on different threads and give the same bytes (its strip runner).
void RunExactPassRows(const CubeFaces& faces, TPixmap& panorama, int row_begin, int row_end);

// The face size of a cross: its width divided by 4 (a remainder is ignored).
int FaceSizeOf(const TPixmap& source);

// Whether every pixel the sampler can name lies inside source: the cross must be
// at least three face sizes tall (it is four wide by construction).
bool CrossIsTallEnough(const TPixmap& source);
