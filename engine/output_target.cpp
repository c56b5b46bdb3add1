// The writers onto a TOutputFile's stream or onto the caller's stream; closing
// the caller's stream reports its last write.
#include "engine/output_target.h"

#include <cerrno>

#include "image/deep_png.h"
#include "image/exr_codec.h"
#include "image/hdr_codec.h"
#include "image/output_file.h"
#include "image/stream.h"

namespace {

bool EncodeDeep(const TPixmap& pixels, const OutputFormat& format, TStream& stream,
                SaveFailure& failure) {
    switch (format.kind) {
        case OutputKind::kHdr:
            return EncodeHdr(pixels, stream, failure);
        case OutputKind::kExr:
            return EncodeExr(pixels, format.keep_alpha, stream, failure);
        case OutputKind::kPng:
            break;
    }
    return EncodeDeepPng(pixels, format.depth, format.keep_alpha, format.compression, stream,
                         failure);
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

}  // namespace

bool SavePng(const TPixmap& pixmap, const OutputTarget& target, int compression,
             SaveFailure& failure, PngRowFeed* feed) {
    failure = {};
    if (target.open_stream) {
        return SaveToCallersStream(target, failure, [&](TStream& stream) {
            return SavePixmapAsPngToStream(pixmap, stream, compression, &failure, feed) != 0;
        });
    }
    return SavePixmapAsPng(pixmap, target.file, compression, &failure, feed) != 0;
}

bool SaveDeep(const TPixmap& pixels, const OutputFormat& format, const OutputTarget& target,
              SaveFailure& failure) {
    failure = {};
    if (target.open_stream) {
        return SaveToCallersStream(target, failure, [&](TStream& stream) {
            return EncodeDeep(pixels, format, stream, failure);
        });
    }
    TOutputFile output;
    return output.Open(target.file, failure) &&
           EncodeDeep(pixels, format, output.Stream(), failure) && output.Commit(failure);
}
