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
constexpr std::string_view kCodecNames[] = {"png", "hdr", "exr"};
static_assert(std::size(kCodecNames) == static_cast<size_t>(OutputKind::kExr) + 1);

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

bool OutputFormat::IsLinear() const { return CodecOf(kind).linear; }

bool SavePng(const TPixmap& pixmap, const OutputTarget& target, int compression,
             SaveFailure& failure, PngRowFeed* feed) {
    return Save(CodecOf(OutputKind::kPng), pixmap, {8, false, compression, feed}, target, failure);
}

bool SaveDeep(const TPixmap& pixels, const OutputFormat& format, const OutputTarget& target,
              SaveFailure& failure, PngRowFeed* feed) {
    return Save(CodecOf(format.kind), pixels,
                {format.depth, format.keep_alpha, format.compression, feed}, target, failure);
}

bool SavesRowByRow(const OutputFormat& format) { return CodecOf(format.kind).takes_row_feed; }
