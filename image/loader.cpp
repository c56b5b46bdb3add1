// The decoder chain: linking decoders in, building the chain at start-up, and
// LoadPixmapFromUrl, which tries each decoder on the file and keeps the most
// telling reason when none of them produces a pixmap.
#include "image/loader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

#include "base/error.h"
#include "image/codec_table.h"
#include "image/container_memory.h"
#include "image/image_limits_scope.h"
#include "image/resident_memory.h"
#include "image/source_file.h"

namespace {

TPixmapLoader* first_loader = nullptr;

// A decoder that recognised its data and then failed explains the file better
// than one that did not recognise it at all.
int Weight(LoadFailure::Kind kind) {
    switch (kind) {
        case LoadFailure::kNone:
            return 0;
        case LoadFailure::kUnrecognised:
            return 1;
        default:
            return 2;
    }
}

// One decoder's attempt. Stream errors (data ending where bytes were
// required) and refused allocations end the attempt with null, never the load.
PixmapRef Attempt(TPixmapLoader& loader, TStream& stream, LoadFailure& failure,
                  TDecodeWatcher* watcher) {
    try {
        return loader.LoadPixmapWatched(stream, failure, watcher);
    } catch (const TStreamError&) {
        if (failure.kind == LoadFailure::kNone) {
            failure = {LoadFailure::kDamaged, "damaged image data (the file ends early)"};
        }
    } catch (const TAllocationError& error) {
        failure = {LoadFailure::kTooLarge, std::string("image too large (") + error.what() + ")"};
    } catch (const std::bad_alloc&) {
        failure = {LoadFailure::kTooLarge, "image too large (out of memory)"};
    } catch (const std::exception& error) {
        failure = {LoadFailure::kDamaged, std::string("damaged image data (") + error.what() + ")"};
    }
    return nullptr;
}

}  // namespace

TPixmapLoader::TPixmapLoader() : _succ(first_loader) { first_loader = this; }

TPixmapLoader::~TPixmapLoader() {
    for (TPixmapLoader** link = &first_loader; *link != nullptr; link = &(*link)->_succ) {
        if (*link == this) {
            *link = _succ;
            break;
        }
    }
}

TPixmapLoader* FirstPixmapLoader() { return first_loader; }

namespace {

// Worked out while compiling, so this file refers to the chain's decoders
// only, not to the table's deep codecs.
constexpr TChainOrder kChainOrder = ChainOrderOfTable();

// The titles of the chain's formats, in table order, joined as a sentence
// lists them, worked out while compiling as the chain's order is.
struct TChainTitles {
    char text[256] = {};
    size_t size = 0;
};

consteval TChainTitles ChainTitlesOfTable() {
    TChainTitles titles;
    size_t count = 0;
    for (const TImageCodec* codec : kCodecTable) {
        count += codec->chain_order >= 0;
    }
    size_t written = 0;
    for (const TImageCodec* codec : kCodecTable) {
        if (codec->chain_order < 0) {
            continue;
        }
        const std::string_view joiner = written == 0 ? "" : written + 1 == count ? " or " : ", ";
        for (const std::string_view part : {joiner, codec->title}) {
            for (const char c : part) {
                titles.text[titles.size++] = c;
            }
        }
        ++written;
    }
    return titles;
}

constexpr TChainTitles kChainTitles = ChainTitlesOfTable();

}  // namespace

std::string ChainFormatTitles() { return std::string(kChainTitles.text, kChainTitles.size); }

void InstallPixmapLoaders() {
    // On the first call only. Each decoder links itself in at the head, so
    // they are made from the one tried last to the one tried first.
    static const bool built = [] {
        for (size_t i = kChainOrder.count; i-- > 0;) {
            kChainOrder.loaders[i]();
        }
        return true;
    }();
    (void)built;
}

long long ImageBytesLimitFor(long long physical_bytes, long long container_bytes) {
    const long long machine =
        std::clamp(physical_bytes / 2, kMinImageBytesLimit, kMaxImageBytesCeiling);
    // What a container grants is a hard wall: beyond it the process is killed.
    return container_bytes > 0 ? std::min(machine, container_bytes / 2) : machine;
}

namespace {

long long ContainerBytes() {
    static const long long bytes = ContainerMemoryBytes();
    return bytes;
}

}  // namespace

namespace {

// The limit of an ImageLimitsScope on this thread; 0: none.
thread_local long long scoped_image_bytes = 0;

}  // namespace

ImageLimitsScope::ImageLimitsScope(long long largest_image_bytes, double memory_share)
    : previous_(scoped_image_bytes) {
    const auto share = [memory_share](long long bytes) {
        return static_cast<long long>(static_cast<double>(bytes) * memory_share);
    };
    long long limit =
        std::clamp(share(PhysicalMemoryBytes()), kMinImageBytesLimit, kMaxImageBytesCeiling);
    if (ContainerBytes() > 0) {
        limit = std::min(limit, share(ContainerBytes()));
    }
    if (largest_image_bytes > 0) {
        limit = std::min(limit, largest_image_bytes);
    }
    scoped_image_bytes = std::max(limit, 1LL);
}

ImageLimitsScope::~ImageLimitsScope() { scoped_image_bytes = previous_; }

long long MaxImageBytes() {
    static const long long limit = ImageBytesLimitFor(PhysicalMemoryBytes(), ContainerBytes());
    return scoped_image_bytes > 0 ? scoped_image_bytes : limit;
}

namespace {

// The innermost shape check of this thread; null: none.
thread_local ScopedImageShapeCheck* shape_check = nullptr;

}  // namespace

ScopedImageShapeCheck::ScopedImageShapeCheck(ImageShapeCheck check)
    : check_(std::move(check)), outer_(shape_check) {
    shape_check = this;
}

ScopedImageShapeCheck::~ScopedImageShapeCheck() { shape_check = outer_; }

bool WithinImageLimits(long long width, long long height, int bytes_per_pixel,
                       LoadFailure& failure) {
    const long long pitch = PixmapPitch(width, bytes_per_pixel);
    if (width <= kMaxImageSide && height <= kMaxImageSide && pitch * height <= MaxImageBytes()) {
        if (shape_check != nullptr && shape_check->check_) {
            std::string refusal = shape_check->check_(width, height);
            if (!refusal.empty()) {
                failure = {LoadFailure::kUnsupported, std::move(refusal)};
                return false;
            }
        }
        return true;
    }
    failure = {LoadFailure::kTooLarge,
               "image too large (" + std::to_string(width) + " x " + std::to_string(height) +
                   "; the limit is " + std::to_string(kMaxImageSide) + " pixels a side and " +
                   std::to_string(MaxImageBytes() >> 20) + " MiB of pixels" +
                   (scoped_image_bytes > 0 ? ", as the caller's limits say"
                    : MaxImageBytes() < ImageBytesLimitFor(PhysicalMemoryBytes(), 0)
                        ? ", half the " + std::to_string(ContainerBytes() >> 20) +
                              " MiB this container grants"
                        : "") +
                   ")"};
    return false;
}

namespace {

// The chain walk: every decoder in turn from the stream's current position.
PixmapRef TryEachDecoderOn(TStream& stream, LoadFailure& reason,
                           TDecodeWatcher* watcher = nullptr) {
    const long start = stream.Position();
    for (TPixmapLoader* loader = FirstPixmapLoader(); loader != nullptr; loader = loader->_succ) {
        LoadFailure attempt;
        PixmapRef pixmap;
        if (stream.Seek(start)) {
            pixmap = Attempt(*loader, stream, attempt, watcher);
        } else {
            attempt = {LoadFailure::kCannotOpen,
                       std::string("cannot read (") + std::strerror(errno) + ")"};
        }
        if (pixmap != nullptr) {
            reason = {};
            reason.notice = attempt.notice;
            return pixmap;
        }
        if (attempt.kind == LoadFailure::kNone) {
            attempt.kind = LoadFailure::kUnrecognised;
        }
        if (Weight(attempt.kind) > Weight(reason.kind)) {
            reason = attempt;
        }
    }
    return nullptr;
}

PixmapRef TryEachDecoder(const std::string& url, LoadFailure& reason, TDecodeWatcher* watcher) {
    std::unique_ptr<TCStream> stream = OpenSourceFile(url, reason);
    if (stream == nullptr) {
        return nullptr;
    }
    return TryEachDecoderOn(*stream, reason, watcher);
}

// Both loads: the chain is built if start-up has not, and running out of memory
// outside any decoder (for the stream or a reason's text) is a null result too.
template <typename Load>
PixmapRef LoadThroughChain(LoadFailure* failure, Load load) {
    LoadFailure unused;
    LoadFailure& reason = failure != nullptr ? *failure : unused;
    reason = {};
    if (FirstPixmapLoader() == nullptr) {
        InstallPixmapLoaders();
    }
    try {
        return load(reason);
    } catch (const std::bad_alloc&) {
        reason = {LoadFailure::kTooLarge, ""};
        return nullptr;
    }
}

}  // namespace

PixmapRef LoadPixmapFromUrl(const std::string& url, LoadFailure* failure, TDecodeWatcher* watcher) {
    return LoadThroughChain(
        failure, [&](LoadFailure& reason) { return TryEachDecoder(url, reason, watcher); });
}

PixmapRef LoadPixmapFromStream(TStream& stream, LoadFailure* failure, TDecodeWatcher* watcher) {
    return LoadThroughChain(
        failure, [&](LoadFailure& reason) { return TryEachDecoderOn(stream, reason, watcher); });
}

PixmapRef LoadPixmapWith(TPixmapLoader& loader, TStream& stream, LoadFailure* failure,
                         TDecodeWatcher* watcher) {
    return LoadThroughChain(failure, [&](LoadFailure& reason) {
        LoadFailure attempt;
        PixmapRef pixmap = Attempt(loader, stream, attempt, watcher);
        if (pixmap != nullptr) {
            reason.notice = attempt.notice;
            return pixmap;
        }
        if (attempt.kind == LoadFailure::kNone) {
            attempt.kind = LoadFailure::kUnrecognised;
        }
        reason = attempt;
        return PixmapRef();
    });
}

std::string DescribeLoadFailure(const std::string& url, const LoadFailure& failure) {
    if (!failure.detail.empty()) {
        std::string detail = failure.detail;
        const std::string_view marker = kFileNameInReason;
        for (size_t at = detail.find(marker); at != std::string::npos;
             at = detail.find(marker, at + url.size())) {
            detail.replace(at, marker.size(), url);
        }
        return url + ": " + detail;
    }
    switch (failure.kind) {
        case LoadFailure::kNone:
            return url + ": loaded";
        case LoadFailure::kCannotOpen:
            return url + ": cannot open";
        case LoadFailure::kNotAFile:
            return url + ": not an image file";
        case LoadFailure::kUnrecognised:
            return url + ": not a " + ChainFormatTitles() + " image";
        case LoadFailure::kDamaged:
            return url + ": damaged image data";
        case LoadFailure::kUnsupported:
            return url + ": unsupported image layout";
        case LoadFailure::kTooLarge:
            return url + ": image too large";
    }
    return url + ": cannot be loaded";
}
