// The converter's pixel passes spread over threads: the output's rows are dealt
// out in strips to the threads as each finishes its last, so a slow thread (the
// machine is shared) holds up no fixed share. Every pixel depends on its own
// position alone, so the bytes are the same for every number of threads.
#pragma once

#include <atomic>
#include <functional>

#include "image/pixmap.h"

// The cores this process may run on (its affinity mask), at least 1.
int UsableCores();

// Runs strip(row_begin, row_end) over rows 0 .. rows - 1 in strips, with jobs
// threads (at least 1; jobs 1 runs on the caller's thread alone). rows_done,
// when given, counts the finished rows as they complete, for a progress line.
void RunRowStrips(int rows, int jobs, const std::function<void(int, int)>& strip,
                  std::atomic<int>* rows_done = nullptr);

// Fills panorama from source as RunPixelPass does, with jobs threads.
void RunParallelPixelPass(const TPixmap& source, int face_size, TPixmap& panorama, int jobs,
                          std::atomic<int>* rows_done = nullptr);
