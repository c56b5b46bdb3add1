// The converter's pixel pass spread over threads: the panorama's rows are dealt
// out in strips to the threads as each finishes its last, so a slow thread (the
// machine is shared) holds up no fixed share. Every pixel depends on its own
// position alone, so the bytes are the same for every number of threads.
// The save can run beside the pass: the strips are dealt in order, so the rows
// finished without a gap above them grow from the top, and the encoder takes
// each row as soon as it is among them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/cube_faces.h"
#include "image/pixmap.h"
#include "image/png_writer.h"

// The cores this process may run on (its affinity mask), at least 1.
int UsableCores();

// Work on rows row_begin .. row_end - 1 of an image, safe to run beside the
// same work on other rows.
using RowStripWork = std::function<void(int row_begin, int row_end)>;

// One who wants a word between the strips of the passes run for them (to tell
// of progress, or to cancel): asked before each strip is taken, from
// whichever thread takes it (several may ask at once), with the rows the pass
// has finished of its rows_total. True stops the pass as Stop does.
class StripWatch {
  public:
    virtual bool StopBeforeStrip(int rows_finished, int rows_total) = 0;
    // Told before each strip of the work that readies a pass's source (its
    // border grown), rows_finished of rows_total of that work, which are not
    // the pass's rows and are never stopped halfway.
    virtual void BeforePreparingStrip(int /*rows_finished*/, int /*rows_total*/) {}

  protected:
    ~StripWatch() = default;
};

// While it lives, every StripPass made on this thread asks watch (a pass keeps
// the watch it was made with, on every thread that makes its strips). Scopes
// nest. Without one a pass asks nobody, at the cost of one test per strip.
class StripWatchScope {
  public:
    explicit StripWatchScope(StripWatch* watch);
    ~StripWatchScope();
    StripWatchScope(const StripWatchScope&) = delete;
    StripWatchScope& operator=(const StripWatchScope&) = delete;

  private:
    StripWatch* previous_;
};

// The watch of the innermost scope on this thread, or null.
StripWatch* CurrentStripWatch();

// One pass over rows 0 .. height - 1 dealt out strip by strip, in order, to
// whichever threads ask. A gate may hold back the strips below a row until
// what they read is there. As a PngRowFeed it hands an encoder the rows made
// without a gap above them, making strips itself while it waits.
class StripPass final : public PngRowFeed {
  public:
    // Strips within rows 0 .. open_rows - 1 may be made at once.
    StripPass(int height, RowStripWork make_rows, std::atomic<int>* rows_done, int open_rows);

    int Strips() const { return strips_; }
    // Lets the strips within rows 0 .. rows - 1 be made (the gate only opens).
    void OpenRows(int rows);
    // Makes strips, waiting at the gate, until none are left or it is stopped.
    void MakeStrips();
    // No strips are handed out after this; those being made are finished.
    void Stop();
    // The clock reading when the last row was made.
    int32_t EndTime();
    void AwaitRows(int rows) override;

  private:
    enum Take { kTaken, kGateClosed, kNoneLeft };
    Take TakeStrip(int& strip);
    bool StripToTakeOrNone() const;
    void MakeStrip(int strip);
    void Finished(int strip);

    const RowStripWork make_rows_;
    std::atomic<int>* const rows_done_;
    StripWatch* const watch_;            // the scope's when the pass was made, or null
    std::atomic<int> rows_finished_{0};  // counted for watch_ only
    const int height_;
    const int strips_;
    std::atomic<int> next_strip_{0};
    std::atomic<int> open_strips_{0};
    std::atomic<bool> stopped_{false};
    std::atomic<int> ready_rows_{0};
    std::mutex ledger_;
    std::condition_variable progress_;  // a strip finished, the gate opened, or stop
    std::vector<char> finished_;        // per strip, under ledger_
    int ready_strips_ = 0;              // under ledger_
    int32_t end_time_ = 0;              // under ledger_
};

// Starts up to count threads running work; fewer when the system has no more.
std::vector<std::thread> StartHelpers(int count, const std::function<void()>& work);
void JoinAll(std::vector<std::thread>& helpers);

// Runs make_rows over rows 0 .. height - 1 in strips, with jobs threads (at
// least 1; jobs 1 runs on the caller's thread alone). rows_done, when given,
// counts the finished rows as they complete, for a progress line.
void RunInRowStrips(int height, int jobs, const RowStripWork& make_rows,
                    std::atomic<int>* rows_done = nullptr);

// A save that takes its rows from feed; true when the file was written.
using SaveAlongsidePass = std::function<bool(PngRowFeed& feed)>;

// Finishes pass with save on the caller's thread beside helpers (already
// making strips), and joins them. Returns what save returns; after a failed
// save the pass stops early. pass_end gets the pass's EndTime after a save.
bool FinishPassWithSave(StripPass& pass, std::vector<std::thread>& helpers,
                        const SaveAlongsidePass& save, int32_t& pass_end);

// A save to run beside a pass whose rows are its image's rows from the top,
// and what came of it.
struct SaveBesidePass {
    SaveAlongsidePass save;
    bool saved = false;    // what save returned
    int32_t pass_end = 0;  // after a save, the clock reading when the last row was made
};

// RunInRowStrips with beside.save on the caller's thread taking the rows as
// they are made (FinishPassWithSave), jobs threads in all: the caller makes
// strips while the save waits for them, and jobs - 1 helpers make strips.
void RunInRowStripsWithSave(int height, int jobs, const RowStripWork& make_rows,
                            std::atomic<int>* rows_done, SaveBesidePass& beside);

// The exact pass (RunExactPass) with jobs threads (at least 1; jobs 1 runs on
// the caller's thread alone), rows_done as above; with save_beside its save
// takes the rows as they are made, as RunInRowStripsWithSave.
void RunParallelExactPass(const CubeFaces& faces, TPixmap& panorama, int jobs,
                          std::atomic<int>* rows_done = nullptr,
                          SaveBesidePass* save_beside = nullptr);
