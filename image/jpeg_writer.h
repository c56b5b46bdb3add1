// The JPEG encoder (libjpeg-turbo through the libjpeg 6b interface): 8-bit
// RGB or grey, 4:2:0 chroma below quality 90 and 4:4:4 from it, optimised
// Huffman tables, baseline. An XMP packet goes in an APP1 segment after JFIF's.
#pragma once

#include "image/codec.h"
#include "image/pixmap.h"
#include "image/save_failure.h"
#include "image/stream.h"

// Encodes pixels (an 8-bit pixmap: grey stays grey, anything else is written
// as its RGB; or PIXEL_RGBA_FLOAT, sRGB-encoded, held to [0, 1]) onto stream
// at request.quality, with request.xmp, awaiting request.feed's rows. Alpha is
// dropped: JPEG has none.
bool EncodeJpegImage(const TPixmap& pixels, const TEncodeRequest& request, TStream& stream,
                     SaveFailure& failure);
