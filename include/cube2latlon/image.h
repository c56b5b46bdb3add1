// cube2latlon::Image: an image at any depth the library reads, converts and
// writes. width x height pixels of 1 to 4 channels (1 grey, 2 grey and alpha,
// 3 RGB, 4 RGBA; alpha is straight, never premultiplied), each sample an
// unsigned 8-bit or 16-bit integer or a 32-bit float, the colour sRGB-encoded
// or linear light. Integers run from 0 to their maximum (255, 65535) for 0 to
// 1; floats are the values themselves (linear floats may pass 1).
//
// An image owns its samples (or, made by View, looks at the caller's): rows
// one after another, each Stride() bytes from the one before (an image made by
// Create is tightly packed, width x channels x bytes per sample; one the
// library hands back may pad its rows, and says so in Stride()). Samples are in the machine's byte
// order. An image is moved, not copied (a move costs a few words); Clone makes a deep copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "cube2latlon/status.h"

namespace cube2latlon {

enum class SampleType { kU8, kU16, kF32 };

// How colour values are meant: sRGB-encoded (PNG, JPEG) or linear light
// (Radiance HDR, OpenEXR). Alpha is linear in both.
enum class Encoding { kSrgb, kLinear };

// 1, 2 or 4.
int BytesPerSample(SampleType type);
// "u8", "u16", "f32".
const char* SampleTypeName(SampleType type);

// Whether an image of width x height pixels of channels samples of type may be
// made or seen: either side 1 to 65536, 1 to 4 channels, and its samples within
// the bytes a decoded image may take on this machine (the readers' own limit:
// half its memory, from 1 to 4 GiB). kBadOptions saying which otherwise.
// Create and View ask it; a caller about to copy samples of its own into an
// image asks it first, before any copy.
Status CheckImageSize(int64_t width, int64_t height, int channels, SampleType type);

class Image {
  public:
    Image() noexcept = default;  // empty: 0 x 0, no samples
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image();

    // A new image, every sample 0, rows tightly packed, of a size
    // CheckImageSize takes; kBadOptions otherwise, kInternal when the memory
    // cannot be had. image is left as it was on failure.
    static Status Create(int width, int height, int channels, SampleType type, Encoding encoding,
                         Image& image);

    // An image over samples the caller holds, without a copy: row y starts at
    // data + y x stride (stride at least the row's bytes, a whole number of
    // samples). owner (may be empty) is kept while the image, or anything the
    // library makes that shares its samples, lives; without one the caller
    // keeps the memory valid and unchanged that long. Sizes as for Create;
    // kBadOptions otherwise (a null data, a short or uneven stride).
    static Status View(void* data, int width, int height, int channels, SampleType type,
                       Encoding encoding, size_t stride, Image& image,
                       std::shared_ptr<void> owner = nullptr);

    // A deep copy of this image (tightly packed), or kInternal without memory.
    Status Clone(Image& copy) const;

    bool Empty() const { return data_ == nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Channels() const { return channels_; }
    bool HasAlpha() const { return channels_ == 2 || channels_ == 4; }
    SampleType Samples() const { return samples_; }
    Encoding ColourEncoding() const { return encoding_; }
    // Bytes from the start of one row to the start of the next.
    size_t Stride() const { return stride_; }
    // Bytes of one row's samples: width x channels x bytes per sample.
    size_t RowBytes() const;

    uint8_t* Row(int y) { return data_ + static_cast<size_t>(y) * stride_; }
    const uint8_t* Row(int y) const { return data_ + static_cast<size_t>(y) * stride_; }
    // The samples of row y as their type: T is uint8_t, uint16_t or float, as
    // Samples() says; channel c of pixel x is RowOf<T>(y)[x * Channels() + c].
    template <typename T>
    T* RowOf(int y) {
        return reinterpret_cast<T*>(Row(y));
    }
    template <typename T>
    const T* RowOf(int y) const {
        return reinterpret_cast<const T*>(Row(y));
    }

  private:
    friend struct ImageAccess;  // the library's own adapters

    std::shared_ptr<void> storage_;  // keeps data_ alive
    uint8_t* data_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int channels_ = 0;
    SampleType samples_ = SampleType::kU8;
    Encoding encoding_ = Encoding::kSrgb;
    size_t stride_ = 0;
};

}  // namespace cube2latlon
