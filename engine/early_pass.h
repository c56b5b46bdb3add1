// EarlyPass: the converter's pass begun while the cross is still decoding.
// The upper half of the panorama looks above the horizon only, so it reads the
// top face and the upper half of the middle row of faces: once the decoder is
// past those source rows, helpers make its strips while the rest decodes.
// Until then they fault in the memory of the source and of the panorama, so
// the decoder and the pass find their pages ready. The bytes are those of the
// pass after the load: every strip reads only rows that are final.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/parallel_pass.h"
#include "image/decode_watcher.h"
#include "image/pixmap.h"

class EarlyPass final : public TDecodeWatcher {
  public:
    // Starts jobs - 1 helper threads (jobs at least 2), which wait for the source.
    EarlyPass(TPixmap& panorama, int jobs, std::atomic<int>* rows_done);
    ~EarlyPass();  // stops the helpers and waits for them
    EarlyPass(const EarlyPass&) = delete;
    EarlyPass& operator=(const EarlyPass&) = delete;

    void PixmapCreated(const PixmapRef& pixmap) override;
    void RowsDecoded(int rows) override;
    bool FaultsPagesIn() const override { return true; }

    // After the load, with what it gave: true when source is the pixmap the
    // early strips read, and every strip may now be made. False otherwise (the
    // early work is dropped, the helpers have stopped): the caller runs the
    // ordinary pass.
    bool Adopt(const PixmapRef& source);

    // The rest of the pass with save beside it, as RunParallelExactPassWithSave
    // does; pass_time gets the milliseconds from the first strip the pass could
    // make to its last row, pass_end the clock reading at that last row.
    bool FinishWithSave(const SaveAlongsidePass& save, int32_t& pass_time, int32_t& pass_end);

  private:
    void Help();
    void Prefault();
    void Abandon();

    TPixmap& panorama_;
    PixmapRef source_;  // the pixmap being decoded, once there is one
    int face_size_ = 0;
    int rows_needed_ = 0;              // source rows the upper half reads
    std::atomic<bool> usable_{false};  // source_ is the one to read; set before rows arrive
    std::atomic<bool> upper_open_{false};
    std::atomic<bool> abandoned_{false};
    int32_t start_time_ = 0;
    std::atomic<size_t> next_prefault_{0};  // chunk index over source, then panorama
    std::mutex source_ready_;
    std::condition_variable source_known_;
    bool source_or_stop_ = false;  // under source_ready_
    std::unique_ptr<StripPass> pass_;
    std::vector<std::thread> helpers_;
};
