// Conversion of a pixmap into RGBA bytes for the GL pixel transfer. Plain code:
// the per-frame path from the RGB panorama is written so the compiler vectorises it.
#pragma once

#include <cstdint>

#include "image/pixmap.h"

// Red, green and blue copied, alpha 255, for count pixels.
void ConvertRowRgbToRgba(const uint8_t* rgb, uint8_t* rgba, int count);

// Fills destination (PIXEL_RGBA8888, at least source's size) from source of any
// format: RGB888 and RGBA8888 directly, the others through their packed ARGB value.
void ConvertToRgba(const TPixmap& source, TPixmap& destination);
