// cube2latlon::Image and its way into and out of the engine: the public image
// owns its samples through a shared block (its own, or a pixmap's it was
// handed), and is turned into the pixmaps the decoders would have made, and
// back from the pixmaps the passes make.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/api_adapters.h"
#include "image/deep_image.h"
#include "image/loader.h"

namespace cube2latlon {

namespace {

// The channel values of pixel x of row (grey, grey + alpha, RGB or RGBA) as
// floats in [0, 1] (integers) or as they are (floats), into rgba.
template <typename T>
void ReadRgba(const T* row, int x, int channels, float scale, float* rgba) {
    // p is the first sample of pixel x, as each pixel holds channels samples: for x = 3 and RGB, p
    // is row + 9.
    const T* p = row + static_cast<size_t>(x) * channels;
    switch (channels) {
        case 1:
            // Grey is copied into red, green and blue, and opaque alpha is supplied; an 8-bit 128
            // over a scale of 255 gives about 0.502.
            rgba[0] = rgba[1] = rgba[2] = static_cast<float>(p[0]) / scale;
            rgba[3] = 1.0f;
            break;
        case 2:
            rgba[0] = rgba[1] = rgba[2] = static_cast<float>(p[0]) / scale;
            rgba[3] = static_cast<float>(p[1]) / scale;
            break;
        case 3:
            for (int c = 0; c < 3; ++c) {
                rgba[c] = static_cast<float>(p[c]) / scale;
            }
            rgba[3] = 1.0f;
            break;
        // Four channels are read as they are, alpha included, each divided by scale.
        default:
            for (int c = 0; c < 4; ++c) {
                rgba[c] = static_cast<float>(p[c]) / scale;
            }
            break;
    }
}

// Fills pixels, a float RGBA pixmap of at least the image's size, row by row; each pixel takes
// four floats whatever the image's channel count, hence out + 4 * x.
template <typename T>
void WidenRows(const Image& image, float scale, TPixmap& pixels) {
    for (int y = 0; y < image.Height(); ++y) {
        const T* row = image.RowOf<T>(y);
        float* out = FloatPixel(pixels, 0, y);
        for (int x = 0; x < image.Width(); ++x) {
            ReadRgba(row, x, image.Channels(), scale, out + 4 * x);
        }
    }
}

// A u8 or u16 sample as 8 bits: 16-bit ones keep their high byte.
uint8_t HighByte(const uint8_t* row, size_t i) { return row[i]; }
// The shift drops the low byte rather than rounding: 0xABCD and 0xAB00 both give 0xAB.
uint8_t HighByte(const uint16_t* row, size_t i) { return static_cast<uint8_t>(row[i] >> 8); }

template <typename T>
void NarrowRows(const Image& image, TPixmap& pixmap) {
    const int channels = image.Channels();
    // 8-bit grey, RGB and RGBA are the pixmap's own layout: rows copied whole.
    const bool same_layout = sizeof(T) == 1 && channels != 2;
    for (int y = 0; y < image.Height(); ++y) {
        const T* row = image.RowOf<T>(y);
        uint8_t* out = PixelPtr(pixmap, 0, y);
        if (same_layout) {
            // RowBytes covers the samples only, so any padding at the end of the pixmap's row is
            // left as it is.
            std::memcpy(out, row, image.RowBytes());
            continue;
        }
        for (int x = 0; x < image.Width(); ++x) {
            const size_t i = static_cast<size_t>(x) * channels;
            switch (channels) {
                case 1:
                    out[x] = HighByte(row, i);
                    break;
                case 2:
                    // Grey is spread over red, green and blue and its alpha goes to the fourth
                    // byte, matching the RGBA pixmap that two channels are given.
                    out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = HighByte(row, i);
                    out[4 * x + 3] = HighByte(row, i + 1);
                    break;
                // Three or four 16-bit channels keep their count, so channels * x indexes the RGB
                // or RGBA pixmap row directly.
                default:
                    for (int c = 0; c < channels; ++c) {
                        out[channels * x + c] = HighByte(row, i + c);
                    }
                    break;
            }
        }
    }
}

// A float as a PNG sample of top = 2^bits - 1, as the deep PNG encoder
// writes it: held to [0, 1] (NaN to 0), then rounded.
uint16_t Quantized(float f, float top) {
    // NaN fails both comparisons and so becomes 0; 1.5 is held to 1.
    const float held = f > 1.0f ? 1.0f : (f >= 0.0f ? f : 0.0f);
    // Adding 0.5 before truncation rounds half up: 0.5 with top 255 gives 127.5 + 0.5, so 128. As
    // held is at most 1, the result never exceeds top.
    return static_cast<uint16_t>(held * top + 0.5f);
}

// Whether image's samples are an 8-bit pixmap's as they lie (grey, RGB or
// RGBA bytes, rows and their starts on the pixmaps' alignment), so the pass
// may read them in place.
bool SharesAsPixmap(const Image& image) {
    const auto start = reinterpret_cast<uintptr_t>(image.Row(0));
    // The stride must fit an int, because the borrowed pixmap takes its pitch as one.
    return image.Samples() == SampleType::kU8 && image.Channels() != 2 &&
           image.Stride() % kRowAlignment == 0 && start % kRowAlignment == 0 &&
           image.Stride() <= static_cast<size_t>(std::numeric_limits<int>::max());
}

}  // namespace

// Any value the switch does not return for, f32 included, counts as 4 bytes.
int BytesPerSample(SampleType type) {
    switch (type) {
        case SampleType::kU8:
            return 1;
        case SampleType::kU16:
            return 2;
        case SampleType::kF32:
            break;
    }
    return 4;
}

// Any value the switch does not return for is named f32.
const char* SampleTypeName(SampleType type) {
    switch (type) {
        case SampleType::kU8:
            return "u8";
        case SampleType::kU16:
            return "u16";
        case SampleType::kF32:
            break;
    }
    return "f32";
}

// Moving into a fresh image runs the assignment below, which leaves other with null data and zero
// sizes.
Image::Image(Image&& other) noexcept { *this = std::move(other); }

// The self-move check stops storage_ being moved out of itself; the sample type and encoding are
// copied, not reset.
Image& Image::operator=(Image&& other) noexcept {
    if (this != &other) {
        storage_ = std::move(other.storage_);
        data_ = std::exchange(other.data_, nullptr);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        channels_ = std::exchange(other.channels_, 0);
        samples_ = other.samples_;
        encoding_ = other.encoding_;
        stride_ = std::exchange(other.stride_, 0);
    }
    return *this;
}

Image::~Image() = default;

// Width times channels times sample size, without the padding the stride may add: 100 pixels of
// u16 RGB give 600 bytes.
size_t Image::RowBytes() const {
    return static_cast<size_t>(width_) * channels_ * BytesPerSample(samples_);
}

// Create and View check here before allocating or wrapping anything; the 64-bit parameters keep
// the products below from overflowing int.
Status CheckImageSize(int64_t width, int64_t height, int channels, SampleType type) {
    if (width < 1 || height < 1 || width > ::kMaxImageSide || height > ::kMaxImageSide) {
        return BadOptions("", "an image needs a width and height from 1 to " +
                                  std::to_string(::kMaxImageSide) + ", not " +
                                  std::to_string(width) + " x " + std::to_string(height));
    }
    if (channels < 1 || channels > 4) {
        return BadOptions("", "an image has 1 to 4 channels, not " + std::to_string(channels));
    }
    // At most 65536 x 65536 x 16 bytes: within 64 bits.
    const long long bytes = width * height * channels * BytesPerSample(type);
    if (bytes > ::MaxImageBytes()) {
        return BadOptions("", "a " + std::to_string(width) + " x " + std::to_string(height) +
                                  " image of " + std::to_string(channels) + " " +
                                  SampleTypeName(type) + " channels is " +
                                  std::to_string(bytes >> 20) + " MiB, over the " +
                                  std::to_string(::MaxImageBytes() >> 20) +
                                  " MiB an image may take on this machine");
    }
    return {};
}

// image is assigned only once every check and the allocation have succeeded, so on failure the
// caller's image is left unchanged.
Status Image::Create(int width, int height, int channels, SampleType type, Encoding encoding,
                     Image& image) {
    const Status mistake = CheckImageSize(width, height, channels, type);
    if (!mistake.Ok()) {
        return mistake;
    }
    Image made = ImageAccess::Allocate(width, height, channels, type, encoding);
    if (made.Empty()) {
        return OutOfMemory();
    }
    image = std::move(made);
    return {};
}

// The image wraps the caller's memory without copying, and keeps owner in its storage so that
// anything owner holds lives as long as the image.
Status Image::View(void* data, int width, int height, int channels, SampleType type,
                   Encoding encoding, size_t stride, Image& image, std::shared_ptr<void> owner) {
    const Status mistake = CheckImageSize(width, height, channels, type);
    if (!mistake.Ok()) {
        return mistake;
    }
    const size_t sample = static_cast<size_t>(BytesPerSample(type));
    const size_t row = static_cast<size_t>(width) * channels * sample;
    // For 10 pixels of u16 RGB the row is 60 bytes: a stride of 64 passes, while 58 (too short)
    // and 61 (not a whole sample) are refused.
    if (data == nullptr || stride < row || stride % sample != 0) {
        return BadOptions("", "an image over memory needs its samples and a stride of at least " +
                                  std::to_string(row) + " bytes, a whole number of samples");
    }
    image = ImageAccess::Over(std::move(owner), static_cast<uint8_t*>(data), width, height,
                              channels, type, encoding, stride);
    return {};
}

// Rows are copied one at a time because the source's stride may be wider than its samples; the
// copy gets a tight stride.
Status Image::Clone(Image& copy) const {
    if (Empty()) {
        copy = Image();
        return {};
    }
    Image made = ImageAccess::Allocate(width_, height_, channels_, samples_, encoding_);
    if (made.Empty()) {
        return OutOfMemory();
    }
    for (int y = 0; y < height_; ++y) {
        std::memcpy(made.Row(y), Row(y), RowBytes());
    }
    copy = std::move(made);
    return {};
}

// The pixmap becomes the image's storage, so its pixels stay alive while the image does; the
// pixmap's pitch serves as the stride.
Image ImageAccess::Adopt(const PixmapRef& pixmap, int channels, SampleType type,
                         Encoding encoding) {
    return Over(pixmap, pixmap->pixels, pixmap->width, pixmap->height, channels, type, encoding,
                static_cast<size_t>(pixmap->pitch));
}

// Every field is set here without checks, so callers must pass sizes and a stride that match data.
Image ImageAccess::Over(std::shared_ptr<void> storage, uint8_t* data, int width, int height,
                        int channels, SampleType type, Encoding encoding, size_t stride) {
    Image image;
    image.storage_ = std::move(storage);
    image.data_ = data;
    image.width_ = width;
    image.height_ = height;
    image.channels_ = channels;
    image.samples_ = type;
    image.encoding_ = encoding;
    image.stride_ = stride;
    return image;
}

Image ImageAccess::Allocate(int width, int height, int channels, SampleType type,
                            Encoding encoding) {
    // At most 65536 x 65536 x 16 bytes: within size_t on every 64-bit system.
    const size_t stride = static_cast<size_t>(width) * channels * BytesPerSample(type);
    // calloc zeroes the samples and fails, rather than wrapping, when height times stride is too
    // large.
    void* block = std::calloc(static_cast<size_t>(height), stride);
    if (block == nullptr) {
        return Image();
    }
    // std::free releases the block once the last image sharing this storage is gone.
    return Over(std::shared_ptr<void>(block, std::free), static_cast<uint8_t*>(block), width,
                height, channels, type, encoding, stride);
}

// One channel maps to grey, three to RGB, and two or four to RGBA, matching what NarrowRows
// writes.
PixmapRef NarrowPixmapOf(const Image& image) {
    const int format = image.Channels() == 1   ? PIXEL_GREY8
                       : image.Channels() == 3 ? PIXEL_RGB888
                                               : PIXEL_RGBA8888;
    // A matching 8-bit layout is lent to the pass in place, with the image's owner attached so the
    // samples outlive the pixmap; anything else is copied into a new aligned pixmap.
    if (SharesAsPixmap(image)) {
        return TPixmap::Borrow(const_cast<uint8_t*>(image.Row(0)), image.Width(), image.Height(),
                               static_cast<int>(image.Stride()), format, ImageAccess::Owner(image));
    }
    PixmapRef pixmap = TPixmap::Create(image.Width(), image.Height(), format, kRowAlignment);
    if (image.Samples() == SampleType::kU16) {
        NarrowRows<uint16_t>(image, *pixmap);
    } else {
        NarrowRows<uint8_t>(image, *pixmap);
    }
    return pixmap;
}

// Always copies: dividing by 255 or 65535 brings integer samples to [0, 1], while floats are
// passed through unchanged.
PixmapRef DeepPixmapOf(const Image& image) {
    PixmapRef pixels =
        TPixmap::Create(image.Width(), image.Height(), PIXEL_RGBA_FLOAT, kRowAlignment);
    switch (image.Samples()) {
        case SampleType::kU8:
            WidenRows<uint8_t>(image, 255.0f, *pixels);
            break;
        case SampleType::kU16:
            WidenRows<uint16_t>(image, 65535.0f, *pixels);
            break;
        case SampleType::kF32:
            WidenRows<float>(image, 1.0f, *pixels);
            break;
    }
    return pixels;
}

// The three 8-bit formats are shared without copying; any other format is rebuilt as RGBA bytes
// from ReadPixel.
Image ImageOfNarrow(const PixmapRef& pixmap) {
    switch (pixmap->format) {
        case PIXEL_GREY8:
            return ImageAccess::Adopt(pixmap, 1, SampleType::kU8, Encoding::kSrgb);
        case PIXEL_RGB888:
            return ImageAccess::Adopt(pixmap, 3, SampleType::kU8, Encoding::kSrgb);
        case PIXEL_RGBA8888:
            return ImageAccess::Adopt(pixmap, 4, SampleType::kU8, Encoding::kSrgb);
        default:
            break;
    }
    Image image =
        ImageAccess::Allocate(pixmap->width, pixmap->height, 4, SampleType::kU8, Encoding::kSrgb);
    // If the allocation failed the loop does nothing and the empty image is returned, which
    // Convert reports as out of memory.
    for (int y = 0; !image.Empty() && y < pixmap->height; ++y) {
        uint8_t* out = image.Row(y);
        for (int x = 0; x < pixmap->width; ++x) {
            // The shifts take alpha from the top byte, then red, green and blue: 0x80FF0000 gives
            // red 255, green 0, blue 0 and alpha 128.
            const uint32_t argb = ReadPixel(*pixmap, x, y);
            out[4 * x] = static_cast<uint8_t>(argb >> 16);
            out[4 * x + 1] = static_cast<uint8_t>(argb >> 8);
            out[4 * x + 2] = static_cast<uint8_t>(argb);
            out[4 * x + 3] = static_cast<uint8_t>(argb >> 24);
        }
    }
    return image;
}

// Only four f32 channels match the float pixmap exactly and are shared; any other result copies
// the first channels of each RGBA pixel, so three channels drop alpha.
Image ImageOfDeep(const PixmapRef& pixels, int channels, SampleType type, Encoding encoding) {
    if (type == SampleType::kF32 && channels == 4) {
        return ImageAccess::Adopt(pixels, 4, SampleType::kF32, encoding);
    }
    Image image = ImageAccess::Allocate(pixels->width, pixels->height, channels, type, encoding);
    if (image.Empty()) {
        return image;
    }
    // top is unused for f32, where samples are stored as they are.
    const float top = type == SampleType::kU16 ? 65535.0f : 255.0f;
    for (int y = 0; y < pixels->height; ++y) {
        const float* in = FloatPixel(*pixels, 0, y);
        for (int x = 0; x < pixels->width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const float f = in[4 * x + c];
                const size_t i = static_cast<size_t>(x) * channels + c;
                switch (type) {
                    case SampleType::kU8:
                        // With top 255, Quantized never exceeds 255, so the narrowing cast keeps
                        // the value.
                        image.Row(y)[i] = static_cast<uint8_t>(Quantized(f, top));
                        break;
                    case SampleType::kU16:
                        image.RowOf<uint16_t>(y)[i] = Quantized(f, top);
                        break;
                    case SampleType::kF32:
                        image.RowOf<float>(y)[i] = f;
                        break;
                }
            }
        }
    }
    return image;
}

Status OutOfMemory() { return {Status::kInternal, "", "out of memory"}; }

// file names the path the detail is about, or is empty when none applies.
Status BadOptions(const std::string& file, const std::string& detail) {
    return {Status::kBadOptions, file, detail};
}

}  // namespace cube2latlon
