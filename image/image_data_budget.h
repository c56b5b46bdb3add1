// ImageDataBudget: bounds the inflating a PNG decode does once the last row of
// pixels is out. Fed every read the decoder makes after the signature, it
// follows the chunk layout (length, type, data, CRC) itself, so it needs no
// PNG library and can be tested on bytes alone.
//
// Why a bound is needed: after the last row the decoder goes on inflating
// whatever compressed image data follows, to the end of the stream, and a
// small file can hold gigabytes of it. What is bounded is that work, counted
// as the compressed bytes handed to the inflater past the last row (deflate
// gives at most 1032 bytes for each byte it reads). Bytes the decoder skips
// unread by its inflater (padding after the stream's end, the CRCs, later
// chunks) cost nothing and are not counted, whatever their number.
#pragma once

#include <cstddef>
#include <cstdint>

class ImageDataBudget {
  public:
    // refill_bytes: how much image data the decoder asks for each time its
    // inflater runs dry (less only at the end of a chunk). A read of image data
    // shorter than that is the decoder skipping data, not inflating it.
    // max_inflated_bytes: the inflating allowed past the last row.
    ImageDataBudget(size_t refill_bytes, uint64_t max_inflated_bytes);

    // One read the decoder made, in stream order. False when the read takes the
    // inflating past the last row beyond the budget; the decode must then end.
    bool Deliver(const unsigned char* bytes, size_t size);

    // The last row's pixels are out: from now on image data read for the
    // inflater counts against the budget.
    void LastRowOut();

    // The decoder has finished with the compressed stream (it ended, or the
    // decoder said it holds more than the image): nothing it reads from now on
    // is inflated.
    void InflatingOver();

    // The compressed bytes counted so far.
    uint64_t CountedBytes() const { return counted_; }

  private:
    enum Phase { kRows, kPastLastRow, kOver };

    void FollowChunks(const unsigned char* bytes, size_t size);

    size_t refill_bytes_;
    uint64_t max_counted_;  // compressed bytes that can inflate to the budget
    Phase phase_ = kRows;
    uint64_t counted_ = 0;
    // The chunk walk.
    unsigned char chunk_header_[8] = {};  // length and type of the chunk being read
    size_t chunk_header_filled_ = 0;
    uint64_t data_left_ = 0;  // of the current chunk's data
    size_t crc_left_ = 0;
    bool in_image_data_ = false;  // the current chunk is IDAT
};
