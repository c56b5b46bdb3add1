// The writers onto a TOutputFile's stream or onto the caller's stream; closing
// the caller's stream reports its last write.
#include "engine/output_target.h"

#include <cerrno>
#include <iterator>
#include <string_view>

#include "image/codec_registry.h"
#include "image/output_file.h"
#include "image/stream.h"

namespace {

// The registry's codec for each OutputKind, by its name there (in the
// enumeration's order).
constexpr std::string_view kCodecNames[] = {"png", "hdr", "exr", "jpeg", "webp", "tiff"};
static_assert(std::size(kCodecNames) == static_cast<size_t>(OutputKind::kTiff) + 1);

const TImageCodec& CodecOf(OutputKind kind) {
    return *FindCodecByName(kCodecNames[static_cast<size_t>(kind)]);
}

// encode(stream) onto the caller's stream, flushed and closed.
template <typename Encode>
bool SaveToCallersStream(const OutputTarget& target, SaveFailure& failure, Encode encode) {
    std::FILE* file = target.open_stream();
    if (file == nullptr) {
        failure = {SaveFailure::kCannotOpen, errno};
        return false;
    }
    TCStream stream(file);
    if (!encode(stream)) {
        return false;
    }
    if (!stream.Flush() || !stream.Close()) {
        failure = {SaveFailure::kWriteFailed, errno};
        return false;
    }
    return true;
}

// pixels encoded by codec onto the target: a TOutputFile, or the caller's stream.
bool Save(const TImageCodec& codec, const TPixmap& pixels, const TEncodeRequest& request,
          const OutputTarget& target, SaveFailure& failure) {
    failure = {};
    if (target.open_stream) {
        return SaveToCallersStream(target, failure, [&](TStream& stream) {
            return EncodeImage(codec, pixels, request, stream, failure);
        });
    }
    TOutputFile output;
    return output.Open(FileNameFromUrl(target.file), failure) &&
           EncodeImage(codec, pixels, request, output.Stream(), failure) && output.Commit(failure);
}

}  // namespace

std::string_view CodecNameOf(OutputKind kind) { return kCodecNames[static_cast<size_t>(kind)]; }

bool KindOfCodecName(std::string_view name, OutputKind& kind) {
    for (size_t i = 0; i < std::size(kCodecNames); ++i) {
        if (kCodecNames[i] == name) {
            kind = static_cast<OutputKind>(i);
            return true;
        }
    }
    return false;
}

bool OutputFormat::IsDeep() const {
    const bool eight_bit_kind = kind == OutputKind::kPng || kind == OutputKind::kJpeg ||
                                kind == OutputKind::kWebp || kind == OutputKind::kTiff;
    return !eight_bit_kind || depth != 8 || keep_alpha;
}

bool OutputFormat::IsLinear() const {
    return CodecOf(kind).linear || (kind == OutputKind::kTiff && depth == 32);
}

bool OutputFormat::CarriesPanoramaMetadata() const {
    switch (metadata) {
        case PanoramaMetadata::kNone:
            return false;
        case PanoramaMetadata::kGPano:
            return kind != OutputKind::kHdr && kind != OutputKind::kExr;
        case PanoramaMetadata::kAuto:
            break;
    }
    return kind == OutputKind::kJpeg || kind == OutputKind::kWebp || kind == OutputKind::kTiff;
}

OutputFormat OutputFormat::ForSource(bool source_linear) const {
    OutputFormat format = *this;
    if (kind == OutputKind::kTiff && source_linear && depth == 8) {
        format.depth = 32;
    }
    return format;
}

bool SavePng(const TPixmap& pixmap, const OutputTarget& target, int compression,
             SaveFailure& failure, PngRowFeed* feed) {
    TEncodeRequest request;
    request.compression = compression;
    request.feed = feed;
    return Save(CodecOf(OutputKind::kPng), pixmap, request, target, failure);
}

bool SaveEightBit(const TPixmap& pixmap, const OutputFormat& format, const OutputTarget& target,
                  SaveFailure& failure, PngRowFeed* feed, std::string_view xmp) {
    TEncodeRequest request;
    request.compression = format.compression;
    request.quality = format.quality;
    request.feed = feed;
    request.xmp = xmp;
    return Save(CodecOf(format.kind), pixmap, request, target, failure);
}

bool SaveDeep(const TPixmap& pixels, const OutputFormat& format, const OutputTarget& target,
              SaveFailure& failure, PngRowFeed* feed, std::string_view xmp) {
    TEncodeRequest request;
    request.bits = format.depth;
    request.alpha = format.keep_alpha;
    request.compression = format.compression;
    request.quality = format.quality;
    request.xmp = xmp;
    request.feed = feed;
    return Save(CodecOf(format.kind), pixels, request, target, failure);
}

bool SavesRowByRow(const OutputFormat& format) { return CodecOf(format.kind).takes_row_feed; }
