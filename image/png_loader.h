// TPixmapLoaderPNG: the PNG decoder of the chain (PngDecoder, on libpng).
// Gives format 1 for grey, 4 for RGB and palette images, 6 for anything with
// alpha or a tRNS chunk; 16-bit samples keep their high byte.
#pragma once

#include "image/loader.h"

class TPixmapLoaderPNG : public TPixmapLoader {
  public:
    PixmapRef LoadPixmap(TStream& stream, LoadFailure& failure) override;
    PixmapRef LoadPixmapWatched(TStream& stream, LoadFailure& failure,
                                TDecodeWatcher* watcher) override;
};

// The chain's one PNG decoder, made (and so linked into the chain) on the
// first call: InstallPixmapLoaders makes it in the codec table's order.
TPixmapLoader& PngChainLoader();
