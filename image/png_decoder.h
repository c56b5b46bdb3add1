// PngDecoder: the one PNG decode (libpng) behind both PNG entries, the chain's
// 8-bit TPixmapLoaderPNG and the converter's deep DecodeDeepPng. It owns what
// they share: reading through a TStream, the signature and header, the image
// limits and the header-against-file-size check before anything is allocated,
// the chunk limits (chunks that do not change the pixels skipped unread), the
// guard on image data inflating far past the last row (ImageDataBudget),
// interlacing, libpng's longjmp errors and the words a failure is told in. An
// entry asks only for the rows it wants (PngRowLayout) and says where they go.
#pragma once

#include <cstdint>
#include <memory>

#include "image/decode_watcher.h"
#include "image/loader.h"
#include "image/stream.h"

// What IHDR (and tRNS) say about the image.
struct PngHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    int bit_depth = 0;          // of the file's samples: 1, 2, 4, 8 or 16
    int colour_type = 0;        // PNG's: 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    bool transparency = false;  // a tRNS chunk: one colour, or palette entries, see-through

    bool IsGrey() const { return (colour_type & 2) == 0; }
    bool HasAlpha() const { return (colour_type & 4) != 0 || transparency; }
};

// The rows an entry asks for. Palettes, bit depths below 8 and tRNS are always
// expanded (to RGB, 8 bits, an alpha channel); the rest is the entry's choice.
struct PngRowLayout {
    bool keep_16_bits = false;    // 16-bit samples stay 16 bits, in the machine's byte
                                  // order; otherwise they keep their high byte
    bool grey_to_colour = false;  // grey becomes red = green = blue
    bool opaque_alpha = false;    // an image without alpha gets an opaque alpha channel
    // What those choices give, checked once libpng has applied them: the
    // samples of a row are its width x channels x bit_depth / 8 bytes.
    int bit_depth = 8;
    int channels = 1;
};

struct PngDecodeState;  // what libpng's callbacks touch: plain data only

class PngDecoder {
  public:
    // Reads from stream, which must outlive the decoder.
    explicit PngDecoder(TStream& stream);
    ~PngDecoder();
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    // Reads the signature and the chunks before the image data. False with
    // failure set when the data is not PNG (kUnrecognised), ends early or is
    // damaged (kDamaged), or claims more pixels a side than the limits
    // (kTooLarge).
    bool ReadHeader(LoadFailure& failure);

    // Valid after ReadHeader.
    const PngHeader& Header() const;

    // Whether the header's image, at bytes_per_pixel in the pixmap it is to be
    // decoded into, is within the image limits and can be held by the rest of
    // the stream (when its size is known); false with failure set otherwise.
    // Called before that pixmap is made.
    bool ImageFits(int bytes_per_pixel, LoadFailure& failure);

    // Decodes every row (all seven passes of an interlaced image) as layout
    // asks, into rows[0 .. height - 1], each with room for a row of that
    // layout, and reads on to IEND. watcher, if not null, hears of each row as
    // it is final. False with failure set when the data is damaged, ends early,
    // or its image data goes on far past the last row.
    bool ReadRows(const PngRowLayout& layout, unsigned char* const* rows, TDecodeWatcher* watcher,
                  LoadFailure& failure);

    // The last failure came from the stream ending before the data did (the
    // decoder chain then raises its stream error).
    bool EndedEarly() const;

  private:
    std::unique_ptr<PngDecodeState> decode_;
};
