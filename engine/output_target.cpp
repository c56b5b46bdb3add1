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

// encode(stream) onto the caller's stream, flushed and closed.
template <typename Encode>
bool SaveToCallersStream(const OutputTarget& target, SaveFailure& failure, Encode encode) {
    // The stream is opened only now, when the save begins. Null means the caller could not open
    // it, and errno then says why.
    std::FILE* file = target.open_stream();
    if (file == nullptr) {
        failure = {SaveFailure::kCannotOpen, errno};
        return false;
    }
    TCStream stream(file);
    // The encoder has already filled failure when it fails.
    if (!encode(stream)) {
        return false;
    }
    // A write error may surface only when buffered bytes are flushed or the stream is closed, so
    // both are checked.
    if (!stream.Flush() || !stream.Close()) {
        failure = {SaveFailure::kWriteFailed, errno};
        return false;
    }
    return true;
}

// pixels encoded by codec onto the target: a TOutputFile, or the caller's stream.
bool Save(const TImageCodec& codec, const TPixmap& pixels, const TEncodeRequest& request,
          const OutputTarget& target, SaveFailure& failure) {
    // failure is cleared so that a success returns an empty failure. Each path below fills it only
    // where it fails.
    failure = {};
    // The caller's stream wins over a file set, and a file set wins over a lone file.
    if (target.open_stream) {
        return SaveToCallersStream(target, failure, [&](TStream& stream) {
            return EncodeImage(codec, pixels, request, stream, failure);
        });
    }
    // Finish leaves this member's encoded bytes in its temporary. The && chain stops at the first
    // failure, with failure already set by the step that failed.
    if (target.set != nullptr) {
        TOutputFile* output = target.set->Open(FileNameFromUrl(target.file), failure);
        return output != nullptr &&
               EncodeImage(codec, pixels, request, output->Stream(), failure) &&
               target.set->Finish(*output, failure);
    }
    // Commit replaces an existing file only after the whole image has been encoded, so a failure
    // leaves the old file as it was.
    TOutputFile output;
    return output.Open(FileNameFromUrl(target.file), failure) &&
           EncodeImage(codec, pixels, request, output.Stream(), failure) && output.Commit(failure);
}

}  // namespace

// Any depth other than 8, a kept alpha, or a codec without 8-bit rows sends the save to the deep
// pass.
bool OutputFormat::IsDeep() const { return !codec->holds_eight_bits || depth != 8 || keep_alpha; }

bool OutputFormat::IsLinear() const {
    // Depth 32 counts as linear only for a codec that holds floats.
    return codec->linear || (depth == 32 && codec->holds_floats);
}

bool OutputFormat::CarriesPanoramaMetadata() const {
    switch (metadata) {
        case PanoramaMetadata::kNone:
            return false;
        case PanoramaMetadata::kGPano:
            return !codec->xmp_place.empty();
        case PanoramaMetadata::kAuto:
            break;
    }
    // kAuto follows the row's xmp_by_default, but like kGPano it still needs a place for the
    // packet.
    return codec->xmp_by_default && !codec->xmp_place.empty();
}

OutputFormat OutputFormat::ForSource(bool source_linear) const {
    OutputFormat format = *this;
    // Only an 8-bit request is raised to 32. Depth 16 and codecs lacking either 8 bits or floats
    // stay as asked.
    if (source_linear && depth == 8 && codec->holds_eight_bits && codec->holds_floats) {
        format.depth = 32;
    }
    return format;
}

std::string FormatMistake(const OutputFormat& format, const FormatOptionWords& words) {
    const TImageCodec& codec = *format.codec;
    // Every list is worded from the codec rows, so the sentence stays right as rows change.
    if (format.depth == 16 && !codec.holds_sixteen_bits) {
        // "JPEG and WebP hold 8 bits, Radiance HDR and OpenEXR floats".
        const std::string eight = ListWrittenTitles(
            [](const TImageCodec& row) { return row.holds_eight_bits && !row.holds_sixteen_bits; },
            " and ");
        const std::string floats = ListWrittenTitles(
            [](const TImageCodec& row) { return row.holds_floats && !row.holds_sixteen_bits; },
            " and ");
        std::string others = eight.empty() ? "" : eight + " hold 8 bits";
        // The comma appears only when both the 8-bit list and the float list are non-empty.
        others += floats.empty() ? "" : (others.empty() ? "" : ", ") + floats + " floats";
        return std::string(words.sixteen_bits) + " is for " +
               ListWrittenTitles([](const TImageCodec& row) { return row.holds_sixteen_bits; }) +
               " output; " + others;
    }
    // The depth check comes first, so a format failing both reports only depth.
    if (format.keep_alpha && !codec.holds_alpha) {
        return std::string(words.alpha) + " needs " +
               ListWrittenTitles([](const TImageCodec& row) { return row.holds_alpha; }) +
               " output; " +
               ListWrittenTitles([](const TImageCodec& row) { return !row.holds_alpha; }, " and ") +
               " have no alpha";
    }
    return "";
}

bool SaveEightBit(const TPixmap& pixmap, const OutputFormat& format, const OutputTarget& target,
                  SaveFailure& failure, PngRowFeed* feed, std::string_view xmp) {
    // bits and alpha keep TEncodeRequest's defaults here; SaveDeep sets them from the format.
    TEncodeRequest request;
    request.compression = format.compression;
    request.quality = format.quality;
    request.feed = feed;
    request.xmp = xmp;
    request.threads = format.threads;
    return Save(*format.codec, pixmap, request, target, failure);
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
    request.threads = format.threads;
    return Save(*format.codec, pixels, request, target, failure);
}

bool SavesRowByRow(const OutputFormat& format) { return format.codec->takes_row_feed; }
