// The image-data budget: the chunk walk over delivered bytes, and the count of
// the image data handed to the inflater once the last row is out.
#include "image/image_data_budget.h"

#include <algorithm>
#include <cstring>

namespace {

// Deflate gives at most 1032 bytes for each byte it reads (a 258-byte match
// coded in two bits).
constexpr uint64_t kMaxDeflateRatio = 1032;

uint32_t BigEndian32(const unsigned char* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           bytes[3];
}

}  // namespace

ImageDataBudget::ImageDataBudget(size_t refill_bytes, uint64_t max_inflated_bytes)
    : refill_bytes_(refill_bytes), max_counted_(max_inflated_bytes / kMaxDeflateRatio) {}

void ImageDataBudget::LastRowOut() {
    if (phase_ == kRows) {
        phase_ = kPastLastRow;
    }
}

void ImageDataBudget::InflatingOver() { phase_ = kOver; }

bool ImageDataBudget::Deliver(const unsigned char* bytes, size_t size) {
    // A read of image data, made while the inflater may still be running: the
    // decoder asks for a full refill (or the rest of the chunk) to inflate; a
    // shorter read is the skip over data it will not inflate, so the stream is
    // done with.
    if (phase_ == kPastLastRow && size > 0 && data_left_ > 0 && in_image_data_ &&
        chunk_header_filled_ == 0) {
        const uint64_t refill = std::min<uint64_t>(refill_bytes_, data_left_);
        if (size < refill) {
            phase_ = kOver;
        } else {
            counted_ += std::min<uint64_t>(size, data_left_);
        }
    }
    FollowChunks(bytes, size);
    return counted_ <= max_counted_;
}

void ImageDataBudget::FollowChunks(const unsigned char* bytes, size_t size) {
    while (size > 0) {
        size_t take;
        if (data_left_ > 0) {
            take = static_cast<size_t>(std::min<uint64_t>(size, data_left_));
            data_left_ -= take;
        } else if (crc_left_ > 0) {
            take = std::min(size, crc_left_);
            crc_left_ -= take;
        } else {
            take = std::min(size, sizeof chunk_header_ - chunk_header_filled_);
            std::memcpy(chunk_header_ + chunk_header_filled_, bytes, take);
            chunk_header_filled_ += take;
            if (chunk_header_filled_ == sizeof chunk_header_) {
                chunk_header_filled_ = 0;
                data_left_ = BigEndian32(chunk_header_);
                crc_left_ = 4;
                in_image_data_ = std::memcmp(chunk_header_ + 4, "IDAT", 4) == 0;
            }
        }
        bytes += take;
        size -= take;
    }
}
