// Dispatch by content for the deep chain through the codec registry: the
// codec whose sniff claims the data decodes it deep (its own deep decoder, or
// its 8-bit one widened); data no codec claims goes to the whole 8-bit chain,
// widened, whose reasons say best what it is not.
#include "image/deep_loader.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "image/codec_registry.h"
#include "image/stream.h"

bool IsDeepOnlyData(const uint8_t* data, size_t size) {
    const TImageCodec* codec = FindCodecByContent(data, size);
    // A format this build lacks goes the deep way too, whose decode says so.
    return codec != nullptr && (!codec->in_this_build || CodecServes(*codec, CodecUse::kDeepOnly));
}

bool FileIsDeepOnly(const std::string& url) {
    std::unique_ptr<TCStream> stream = OpenCStream(url, "rb");
    if (stream == nullptr) {
        return false;
    }
    uint8_t head[kCodecSniffBytes];
    return IsDeepOnlyData(head, stream->Read(head, sizeof head));
}

bool LoadDeepImage(const std::string& bytes, TDeepImage& image, LoadFailure& failure) {
    failure = {};
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const TImageCodec* codec = FindCodecByContent(data, bytes.size());
    bool loaded = false;
    if (codec != nullptr) {
        loaded = DecodeImage(*codec, DecodeDepth::kDeep, data, bytes.size(), image, failure);
    } else {
        TMemoryView stream(data, bytes.size());
        PixmapRef narrow = LoadPixmapFromStream(stream, &failure);
        loaded = narrow != nullptr && WidenToDeep(*narrow, image, failure);
    }
    if (!loaded && failure.kind == LoadFailure::kUnrecognised) {
        failure.detail = "not a " + ListCodecTitles(CodecUse::kRead) + " image";
    }
    return loaded;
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
