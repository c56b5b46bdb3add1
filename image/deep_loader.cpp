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
    // The result is true only when the claiming codec serves kDeepOnly.
    return codec != nullptr && CodecServes(*codec, CodecUse::kDeepOnly);
}

bool IsDeepData(const uint8_t* data, size_t size) {
    const TImageCodec* codec = FindCodecByContent(data, size);
    // Deep-only data is deep at once. Otherwise, the claiming codec's own holds_deep_samples check
    // on the whole data decides, and a codec without that check counts as not deep.
    return IsDeepOnlyData(data, size) ||
           (codec != nullptr && codec->holds_deep_samples != nullptr &&
            codec->holds_deep_samples(data, size));
}

bool DepthNeedsWholeFile(const uint8_t* head, size_t size) {
    const TImageCodec* codec = FindCodecByContent(head, size);
    // Any codec that has a holds_deep_samples check needs the whole file, whatever the head holds.
    return codec != nullptr && codec->holds_deep_samples != nullptr;
}

bool LoadDeepImage(const std::string& bytes, TDeepImage& image, LoadFailure& failure) {
    // The failure is cleared first, so a successful load leaves it empty.
    failure = {};
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const TImageCodec* codec = FindCodecByContent(data, bytes.size());
    bool loaded = false;
    if (codec != nullptr) {
        loaded = DecodeImage(*codec, DecodeDepth::kDeep, data, bytes.size(), image, failure);
    } else {
        // No codec claims the data, so the whole 8-bit chain tries it and its pixmap is widened to
        // floats. The chain's own failure reasons come through.
        TMemoryView stream(data, bytes.size());
        PixmapRef narrow = LoadPixmapFromStream(stream, &failure);
        loaded = narrow != nullptr && WidenToDeep(*narrow, image, failure);
    }
    if (!loaded) {
        // Only a failed load passes its failure to NameFormatsRead.
        NameFormatsRead(failure);
    }
    return loaded;
}

bool LoadDeepImageFromUrl(const std::string& url, TDeepImage& image, LoadFailure& failure) {
    std::unique_ptr<TCStream> stream = OpenCStream(url, "rb");
    struct stat info;
    // A directory, pipe or device is refused here along with an unopenable path.
    if (stream == nullptr || fstat(fileno(stream->File()), &info) != 0 || !S_ISREG(info.st_mode)) {
        // The ordinary chain says why, in its own words.
        stream.reset();
        LoadPixmapFromUrl(url, &failure);
        return false;
    }
    return LoadDeepImageFromStream(*stream, image, failure);
}

namespace {

// The rest of stream, from its current position, into bytes: refused as too
// large beyond twice MaxImageBytes(), before it is read.
bool ReadRest(TStream& stream, std::string& bytes, LoadFailure& failure) {
    const long position = stream.Position();
    const long size = stream.Size();
    // A negative size (an unseekable stream) or a position past the end cannot be read whole.
    if (size < 0 || position < 0 || position > size) {
        failure = {LoadFailure::kCannotOpen, "cannot read the whole file"};
        return false;
    }
    const unsigned long long left = static_cast<unsigned long long>(size - position);
    // The size is checked before any allocation. For example, if MaxImageBytes() were 1 GiB, more
    // than 2 GiB left would be refused, and the message would say 2048 MiB.
    if (left > 2ULL * static_cast<unsigned long long>(MaxImageBytes())) {
        failure = {LoadFailure::kTooLarge, "image too large (more than " +
                                               std::to_string((2 * MaxImageBytes()) >> 20) +
                                               " MiB of data)"};
        return false;
    }
    bytes.assign(static_cast<size_t>(left), '\0');
    // A short read counts as a failure.
    if (stream.Read(bytes.data(), bytes.size()) != bytes.size()) {
        failure = {LoadFailure::kCannotOpen, "cannot read the whole file"};
        return false;
    }
    return true;
}

}  // namespace

bool LoadDeepImageFromStream(TStream& stream, TDeepImage& image, LoadFailure& failure) {
    std::string bytes;
    // Decoding starts only after the whole rest of the stream has been read.
    return ReadRest(stream, bytes, failure) && LoadDeepImage(bytes, image, failure);
}

PixmapRef LoadNarrowImageFromStream(TStream& stream, LoadFailure* failure,
                                    TDecodeWatcher* watcher) {
    LoadFailure local;
    // When the caller passes no failure, a local one takes its place so the code below can always
    // assign it.
    LoadFailure& said = failure != nullptr ? *failure : local;
    said = {};
    const long position = stream.Position();
    // The buffer is sized to kCodecSniffBytes, the most bytes any codec's sniff looks at.
    uint8_t head[kCodecSniffBytes];
    const size_t got = stream.Read(head, sizeof head);
    // The stream is sought back so whichever decoder follows starts from the original position.
    if (position < 0 || !stream.Seek(position)) {
        said = {LoadFailure::kCannotOpen, "cannot read"};
        return nullptr;
    }
    const TImageCodec* codec = FindCodecByContent(head, got);
    if (codec == nullptr || codec->decode_eight_bit == nullptr) {
        // Data with no codec, or whose codec has no 8-bit decoder, goes to the ordinary chain,
        // which is the only path here that gets the watcher.
        return LoadPixmapFromStream(stream, failure, watcher);
    }
    std::string bytes;
    TDeepImage image;
    // The rest of the file is read whole and decoded by the codec's 8-bit decoder.
    if (!ReadRest(stream, bytes, said) ||
        !DecodeImage(*codec, DecodeDepth::kEightBit, reinterpret_cast<const uint8_t*>(bytes.data()),
                     bytes.size(), image, said)) {
        return nullptr;
    }
    // The decoded TDeepImage's pixels are returned as the narrow pixmap.
    return image.pixels;
}
