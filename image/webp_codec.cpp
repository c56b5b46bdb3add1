// libwebp decodes into a buffer we give it, so the 8-bit pixels are made only
// after WebPGetFeatures's size has passed the limits; the float pixmap is made
// from them row by row. The encoder's simple entries give a plain file; the
// XMP chunk needs the extended form, built here around their image chunks.
#include "image/webp_codec.h"

#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "image/sample_rows.h"

namespace {

void PutLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void PutChunk(std::string& out, const char* fourcc, std::string_view data) {
    out.append(fourcc, 4);
    PutLittleEndian(out, static_cast<uint32_t>(data.size()), 4);
    out.append(data);
    if (data.size() % 2 != 0) {
        out += '\0';
    }
}

// The encoder's file with xmp added, laid out as the container wants it (and
// as libwebp's own muxer lays it out): the VP8X header made (or its XMP flag
// set), the image chunks kept, the "XMP " chunk after them, each chunk padded
// to an even size. The alpha flag says what the image chunk holds: the
// encoder stores no alpha for an image opaque throughout, even when asked to.
std::string WithXmp(const uint8_t* file, size_t size, int width, int height, std::string_view xmp) {
    std::string chunks(reinterpret_cast<const char*>(file) + 12, size - 12);
    std::string body = "WEBP";
    if (chunks.compare(0, 4, "VP8X") == 0) {
        chunks[8] = static_cast<char>(chunks[8] | 0x04);
        body += chunks;
    } else {
        WebPBitstreamFeatures features;
        const bool alpha =
            WebPGetFeatures(file, size, &features) == VP8_STATUS_OK && features.has_alpha != 0;
        std::string header;
        header += static_cast<char>(0x04 | (alpha ? 0x10 : 0));
        header.append(3, '\0');
        PutLittleEndian(header, static_cast<uint32_t>(width - 1), 3);
        PutLittleEndian(header, static_cast<uint32_t>(height - 1), 3);
        PutChunk(body, "VP8X", header);
        body += chunks;
    }
    PutChunk(body, "XMP ", xmp);
    std::string out = "RIFF";
    PutLittleEndian(out, static_cast<uint32_t>(body.size()), 4);
    return out + body;
}

}  // namespace

bool IsWebpData(const uint8_t* data, size_t size) {
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

bool DecodeWebp(const uint8_t* data, size_t size, TDeepImage& image, LoadFailure& failure) {
    failure = {};
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) {
        failure = {LoadFailure::kDamaged, "damaged WebP data (no image header)"};
        return false;
    }
    if (features.has_animation) {
        failure = {LoadFailure::kUnsupported, "an animated WebP is not converted"};
        return false;
    }
    if (features.width <= 0 || features.height <= 0) {
        failure = {LoadFailure::kDamaged, "damaged WebP data (the image is empty)"};
        return false;
    }
    const bool alpha = features.has_alpha != 0;
    const PixelFormat format = alpha ? PIXEL_RGBA8888 : PIXEL_RGB888;
    // A lossless image decodes through libwebp's own ARGB picture, 4 bytes a
    // pixel beside ours, so the limits count it too: a 30-byte file may name
    // 16383 x 16383 pixels.
    const int working_bytes = features.format == 2 ? 4 : 0;
    if (!WithinImageLimits(features.width, features.height, BytesPerPixel(format) + working_bytes,
                           failure)) {
        return false;
    }
    const PixmapRef pixels =
        TPixmap::Create(features.width, features.height, format, kRowAlignment);
    const size_t bytes = static_cast<size_t>(pixels->pitch) * features.height;
    const uint8_t* decoded =
        alpha ? WebPDecodeRGBAInto(data, size, pixels->pixels, bytes, pixels->pitch)
              : WebPDecodeRGBInto(data, size, pixels->pixels, bytes, pixels->pitch);
    if (decoded == nullptr) {
        failure = {LoadFailure::kDamaged, "damaged WebP data (the image does not decode)"};
        return false;
    }
    image.pixels = pixels;
    image.bits = 8;
    image.alpha = alpha;
    image.linear = false;
    return true;
}

bool EncodeWebpImage(const TPixmap& pixels, const TEncodeRequest& request, TStream& stream,
                     SaveFailure& failure) {
    failure = {};
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.width > WEBP_MAX_DIMENSION ||
        pixels.height > WEBP_MAX_DIMENSION) {
        failure = {SaveFailure::kRefused, 0};
        return false;
    }
    const int channels = request.alpha ? 4 : 3;
    const size_t row_bytes = static_cast<size_t>(pixels.width) * channels;
    std::vector<uint8_t> samples(row_bytes * pixels.height);
    for (int y = 0; y < pixels.height; ++y) {
        EightBitRow(pixels, y, channels, samples.data() + row_bytes * y);
    }
    uint8_t* file = nullptr;
    size_t size = 0;
    const int stride = static_cast<int>(row_bytes);
    const float quality = static_cast<float>(std::clamp(request.quality, 1, 100));
    if (request.quality >= 100) {
        size =
            request.alpha
                ? WebPEncodeLosslessRGBA(samples.data(), pixels.width, pixels.height, stride, &file)
                : WebPEncodeLosslessRGB(samples.data(), pixels.width, pixels.height, stride, &file);
    } else {
        size = request.alpha ? WebPEncodeRGBA(samples.data(), pixels.width, pixels.height, stride,
                                              quality, &file)
                             : WebPEncodeRGB(samples.data(), pixels.width, pixels.height, stride,
                                             quality, &file);
    }
    if (size < 12 || file == nullptr) {
        WebPFree(file);
        failure = {SaveFailure::kRefused, 0};
        return false;
    }
    std::string out;
    if (!request.xmp.empty()) {
        out = WithXmp(file, size, pixels.width, pixels.height, request.xmp);
    } else {
        out.assign(reinterpret_cast<const char*>(file), size);
    }
    WebPFree(file);
    if (stream.Write(out.data(), out.size()) != out.size()) {
        failure = {SaveFailure::kWriteFailed, errno};
        return false;
    }
    return true;
}
