// The result viewer: the panorama and the conversion time, 60 frames a second,
// until the window is closed or Escape is pressed.
#pragma once

#include <cstdint>

#include "image/pixmap.h"

// Never returns: ends the program with exit_status when the user leaves.
[[noreturn]] void RunResultViewer(const TPixmap& panorama, int32_t conversion_time,
                                  int exit_status);
