// LoadPrefault: the memory of a load and of the result faulted in on a second
// thread while the source decodes. A fresh page is zero-filled on its first
// touch; for a large cross and panorama that filling is a good share of the
// whole job, and the decoder would do it alone. Told of the pixmap the decoder
// fills, a helper faults it in ahead of the decoder's rows, then the result's;
// whatever it has not reached when the load is done faults in as the pass
// touches it, on the pass's threads. No byte changes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "image/decode_watcher.h"
#include "image/pixmap.h"

class LoadPrefault final : public TDecodeWatcher {
  public:
    // Starts the helper; result (created with TPixmap::kFaultOnUse) is faulted
    // in after the source.
    explicit LoadPrefault(TPixmap& result);
    ~LoadPrefault();  // as Finish
    LoadPrefault(const LoadPrefault&) = delete;
    LoadPrefault& operator=(const LoadPrefault&) = delete;

    void PixmapCreated(const PixmapRef& pixmap) override;
    void RowsDecoded(int) override {}
    bool FaultsPagesIn() const override { return true; }

    // The load is over: the helper stops after its chunk and is joined.
    void Finish();

  private:
    void Help();
    // The next chunk to fault in, under lock_: false when there is none.
    bool NextChunk(uint8_t*& begin, size_t& bytes);

    TPixmap& result_;
    std::mutex lock_;
    std::condition_variable told_;
    PixmapRef source_;        // under lock_: the latest pixmap a decoder made
    size_t source_done_ = 0;  // under lock_: bytes of source_ taken
    size_t result_done_ = 0;  // under lock_: bytes of result_ taken
    bool finished_ = false;   // under lock_
    std::thread helper_;
};
