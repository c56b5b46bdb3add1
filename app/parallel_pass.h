// The converter's pixel pass spread over threads: the panorama's rows are dealt
// out in strips to the threads as each finishes its last, so a slow thread (the
// machine is shared) holds up no fixed share. Every pixel depends on its own
// position alone, so the bytes are the same for every number of threads.
#pragma once

#include <atomic>

#include "image/pixmap.h"

// The cores this process may run on (its affinity mask), at least 1.
int UsableCores();

// Fills panorama from source as RunPixelPass does, with jobs threads (at least 1;
// jobs 1 runs on the caller's thread alone). rows_done, when given, counts the
// finished rows as they complete, for a progress line.
void RunParallelPixelPass(const TPixmap& source, int face_size, TPixmap& panorama, int jobs,
                          std::atomic<int>* rows_done = nullptr);
