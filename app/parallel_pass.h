// The converter's pixel pass spread over threads: the panorama's rows are dealt
// out in strips to the threads as each finishes its last, so a slow thread (the
// machine is shared) holds up no fixed share. Every pixel depends on its own
// position alone, so the bytes are the same for every number of threads.
// The save can run beside the pass: the strips are dealt in order, so the rows
// finished without a gap above them grow from the top, and the encoder takes
// each row as soon as it is among them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "image/pixmap.h"
#include "image/png_writer.h"

// The cores this process may run on (its affinity mask), at least 1.
int UsableCores();

// Work on rows row_begin .. row_end - 1 of an image, safe to run beside the
// same work on other rows.
using RowStripWork = std::function<void(int row_begin, int row_end)>;

// Runs make_rows over rows 0 .. height - 1 in strips, with jobs threads (at
// least 1; jobs 1 runs on the caller's thread alone). rows_done, when given,
// counts the finished rows as they complete, for a progress line.
void RunInRowStrips(int height, int jobs, const RowStripWork& make_rows,
                    std::atomic<int>* rows_done = nullptr);

// Fills panorama from source as RunPixelPass does, with jobs threads (at least 1;
// jobs 1 runs on the caller's thread alone). rows_done, when given, counts the
// finished rows as they complete, for a progress line.
void RunParallelPixelPass(const TPixmap& source, int face_size, TPixmap& panorama, int jobs,
                          std::atomic<int>* rows_done = nullptr);

// The pass and the save at once, jobs threads in all: save runs on the caller's
// thread with a feed that hands it each row once made (making strips itself
// while it waits), and jobs - 1 helpers make strips. Returns what save returns.
// pass_end gets the clock reading when the last row was made; after a failed save
// the helpers stop early and it is left as it was.
using SaveAlongsidePass = std::function<bool(PngRowFeed& feed)>;
bool RunParallelPixelPassWithSave(const TPixmap& source, int face_size, TPixmap& panorama, int jobs,
                                  std::atomic<int>* rows_done, const SaveAlongsidePass& save,
                                  int32_t& pass_end);
