// TPixmapLoaderJPG: the JPEG decoder of the chain (libjpeg 6b interface).
// Gives format 1 for one-component images and 4 for colour; CMYK is refused.
#pragma once

#include "image/loader.h"

class TPixmapLoaderJPG : public TPixmapLoader {
public:
    PixmapRef LoadPixmap(TStream& stream, LoadFailure& failure) override;
};
