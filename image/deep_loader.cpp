// Dispatch by content for the deep chain, and the widening of what the
// ordinary chain decodes (8 bits a channel) into the deep pixmap.
#include "image/deep_loader.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "image/deep_png.h"
#include "image/exr_codec.h"
#include "image/hdr_codec.h"
#include "image/stream.h"

namespace {

// An 8-bit pixmap of the ordinary chain as deep pixels: v / 255, grey as
// red = green = blue, alpha where the format has it.
bool Widen(const TPixmap& narrow, TDeepImage& image, LoadFailure& failure) {
    if (!WithinImageLimits(narrow.width, narrow.height, BytesPerPixel(PIXEL_RGBA_FLOAT), failure)) {
        return false;
    }
    image.pixels = TPixmap::Create(narrow.width, narrow.height, PIXEL_RGBA_FLOAT, kRowAlignment);
    image.bits = 8;
    image.linear = false;
    image.alpha = narrow.format == PIXEL_RGBA8888 || narrow.format == PIXEL_BGRA8888;
    for (int y = 0; y < narrow.height; ++y) {
        for (int x = 0; x < narrow.width; ++x) {
            WritePixel(*image.pixels, x, y, ReadPixel(narrow, x, y));
        }
    }
    return true;
}

}  // namespace

bool IsDeepOnlyData(const uint8_t* data, size_t size) {
    return IsHdrData(data, size) || IsExrData(data, size);
}

bool FileIsDeepOnly(const std::string& url) {
    std::unique_ptr<TCStream> stream = OpenCStream(url, "rb");
    uint8_t head[4];
    return stream != nullptr && stream->Read(head, sizeof head) == sizeof head &&
           IsDeepOnlyData(head, sizeof head);
}

bool LoadDeepImage(const std::string& bytes, TDeepImage& image, LoadFailure& failure) {
    failure = {};
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (IsPngData(data, bytes.size())) {
        return DecodeDeepPng(data, bytes.size(), image, failure);
    }
    if (IsHdrData(data, bytes.size())) {
        return DecodeHdr(data, bytes.size(), image, failure);
    }
    if (IsExrData(data, bytes.size())) {
        return DecodeExr(data, bytes.size(), image, failure);
    }
    TMemoryStream stream(bytes);
    PixmapRef narrow = LoadPixmapFromStream(stream, &failure);
    if (narrow == nullptr) {
        if (failure.kind == LoadFailure::kUnrecognised) {
            failure.detail = "not a PNG, JPEG, Radiance HDR or OpenEXR image";
        }
        return false;
    }
    return Widen(*narrow, image, failure);
}

bool LoadDeepImageFromUrl(const std::string& url, TDeepImage& image, LoadFailure& failure) {
    std::unique_ptr<TCStream> stream = OpenCStream(url, "rb");
    struct stat info;
    if (stream == nullptr || fstat(fileno(stream->File()), &info) != 0 || !S_ISREG(info.st_mode)) {
        // The ordinary chain says why, in its own words.
        stream.reset();
        LoadPixmapFromUrl(url, &failure);
        return false;
    }
    return LoadDeepImageFromStream(*stream, image, failure);
}

bool LoadDeepImageFromStream(TStream& stream, TDeepImage& image, LoadFailure& failure) {
    const long position = stream.Position();
    const long size = stream.Size();
    if (size < 0 || position < 0 || position > size) {
        failure = {LoadFailure::kCannotOpen, "cannot read the whole file"};
        return false;
    }
    const unsigned long long left = static_cast<unsigned long long>(size - position);
    if (left > 2ULL * static_cast<unsigned long long>(MaxImageBytes())) {
        failure = {LoadFailure::kTooLarge, "image too large (more than " +
                                               std::to_string((2 * MaxImageBytes()) >> 20) +
                                               " MiB of data)"};
        return false;
    }
    std::string bytes(static_cast<size_t>(left), '\0');
    if (stream.Read(bytes.data(), bytes.size()) != bytes.size()) {
        failure = {LoadFailure::kCannotOpen, "cannot read the whole file"};
        return false;
    }
    return LoadDeepImage(bytes, image, failure);
}
