// TDecodeWatcher: what a decoder tells about the pixmap it is filling while it
// fills it, for work that can begin before the whole image is in (the
// converter's pass starts on the rows of the panorama that need only the top of
// the cross). A decoder that cannot tell says nothing and its caller waits for
// the whole image, as without a watcher.
#pragma once

#include "image/pixmap.h"

class TDecodeWatcher {
  public:
    // A decoder made the pixmap it decodes into; its pixels are not there yet.
    // Called again when a later decoder of the chain starts afresh.
    virtual void PixmapCreated(const PixmapRef& pixmap) = 0;
    // Rows 0 .. rows - 1 of that pixmap hold their final pixels.
    virtual void RowsDecoded(int rows) = 0;
    // Whether the watcher faults the new pixmap's pages in itself, on another
    // thread, so the decoder need not do it before its first row.
    virtual bool FaultsPagesIn() const { return false; }

  protected:
    ~TDecodeWatcher() = default;
};
