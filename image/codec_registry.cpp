// The lookups walk the table; the decode and the encode go through one unit,
// the 8-bit decode through its decoder of the chain, attempted as the chain
// attempts each.
#include "image/codec_registry.h"

#include "image/png_writer.h"

namespace {

// Lowers only ASCII 'A' to 'Z'; every other byte, including those of UTF-8 text, passes unchanged,
// so the matches below ignore case for plain letters alone.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// "PNG" matches "png", but "png " does not, since the sizes must agree before any letter is
// compared.
bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The words in table order, "a, b or c" (or with ", " throughout).
template <typename Serves, typename Word>
std::string Join(Serves serves, Word word, std::string_view last_joiner) {
    std::string list;
    // Each served codec is held back one step, so the joiner before it is known only once a later
    // one turns up. With a, b and c served, b's turn appends "a", c's turn appends ", b", and the
    // end appends last_joiner and "c", giving "a, b or c". One codec gives its word alone, and
    // none gives an empty string.
    const TImageCodec* pending = nullptr;
    for (const TImageCodec* codec : Codecs()) {
        if (!serves(*codec)) {
            continue;
        }
        if (pending != nullptr) {
            if (!list.empty()) {
                list += ", ";
            }
            list += word(*pending);
        }
        pending = codec;
    }
    if (pending != nullptr) {
        if (!list.empty()) {
            list += last_joiner;
        }
        list += word(*pending);
    }
    return list;
}

}  // namespace

// Every lookup below walks this order, so when two rows claim the same bytes, extension or name,
// the earlier row wins.
std::span<const TImageCodec* const> Codecs() { return kCodecTable; }

const TImageCodec* FindCodecByContent(const uint8_t* data, size_t size) {
    for (const TImageCodec* codec : Codecs()) {
        // A codec with no sniff is never found by content, only by extension or name.
        if (codec->sniff != nullptr && codec->sniff(data, size)) {
            return codec;
        }
    }
    return nullptr;
}

const TImageCodec* FindCodecByExtension(std::string_view extension) {
    // One leading dot is dropped, so ".png" and "png" look up alike.
    if (!extension.empty() && extension.front() == '.') {
        extension.remove_prefix(1);
    }
    // Checked after the dot is dropped, so "" and "." both find nothing.
    if (extension.empty()) {
        return nullptr;
    }
    for (const TImageCodec* codec : Codecs()) {
        for (std::string_view claimed : codec->extensions) {
            if (SameWord(claimed, extension)) {
                return codec;
            }
        }
    }
    return nullptr;
}

const TImageCodec* FindCodecForFileName(std::string_view file_name) {
    // No extension holds a slash or a backslash, so what follows a dot of a
    // folder's name ("dir.png/pano") finds nothing under either path rules.
    const size_t dot = file_name.rfind('.');
    // Only the text after the last dot is looked up: "pano.tar.png" looks up "png", and "pano."
    // looks up an empty extension, which finds nothing.
    return dot == std::string_view::npos ? nullptr
                                         : FindCodecByExtension(file_name.substr(dot + 1));
}

const TImageCodec* FindCodecByName(std::string_view name) {
    for (const TImageCodec* codec : Codecs()) {
        if (SameWord(codec->name, name)) {
            return codec;
        }
    }
    return nullptr;
}

const TImageCodec* FindEncoderForFileName(std::string_view file_name) {
    const TImageCodec* codec = FindCodecForFileName(file_name);
    // A known extension whose codec cannot encode is answered like an unknown one.
    return codec != nullptr && CodecServes(*codec, CodecUse::kWritten) ? codec : nullptr;
}

bool CodecServes(const TImageCodec& codec, CodecUse use) {
    switch (use) {
        case CodecUse::kAll:
            return true;
        case CodecUse::kRead:
            // Any one of the three decoders makes a codec read; kDeepOnly below is the part of
            // these with decode_deep alone.
            return codec.chain_loader != nullptr || codec.decode_eight_bit != nullptr ||
                   codec.decode_deep != nullptr;
        case CodecUse::kWritten:
            return codec.encode != nullptr;
        case CodecUse::kDeepOnly:
            return codec.chain_loader == nullptr && codec.decode_eight_bit == nullptr &&
                   codec.decode_deep != nullptr;
    }
    return false;
}

std::string ListCodecNames(CodecUse use) {
    return Join([use](const TImageCodec& codec) { return CodecServes(codec, use); },
                [](const TImageCodec& codec) { return std::string(codec.name); }, ", ");
}

std::string ListCodecTitles(CodecUse use) {
    return Join([use](const TImageCodec& codec) { return CodecServes(codec, use); },
                [](const TImageCodec& codec) { return std::string(codec.title); }, " or ");
}

std::string ListWrittenTitles(bool (*holds)(const TImageCodec& codec),
                              std::string_view last_joiner) {
    return Join(
        [holds](const TImageCodec& codec) {
            // The && means holds is asked only of codecs that have an encoder.
            return CodecServes(codec, CodecUse::kWritten) && holds(codec);
        },
        [](const TImageCodec& codec) { return std::string(codec.title); }, last_joiner);
}

void NameFormatsRead(LoadFailure& failure) {
    if (failure.kind != LoadFailure::kUnrecognised) {
        return;
    }
    // rfind must succeed before back() is read, so an empty detail is never indexed. "bad header
    // (the file is empty)" keeps " (the file is empty)", leading space included; a detail without
    // a closing bracket keeps nothing.
    const size_t bracket = failure.detail.rfind(" (");
    const std::string found = bracket != std::string::npos && failure.detail.back() == ')'
                                  ? failure.detail.substr(bracket)
                                  : "";
    failure.detail = "not a " + ListCodecTitles(CodecUse::kRead) + " image" + found;
}

bool WidenToDeep(const TPixmap& narrow, TDeepImage& image, LoadFailure& failure) {
    // Checked before allocating, at the float format's size per pixel, so an 8-bit image within
    // the limits can still fail here.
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

bool DecodeImage(const TImageCodec& codec, DecodeDepth depth, const uint8_t* data, size_t size,
                 TDeepImage& image, LoadFailure& failure, TDecodeWatcher* watcher) {
    // Cleared first so that a success carries no stale reason from an earlier call.
    failure = {};
    // Preference order: the deep decoder when deep is asked for, then decode_eight_bit (widened if
    // deep), then the chain's loader.
    if (depth == DecodeDepth::kDeep && codec.decode_deep != nullptr) {
        return codec.decode_deep(data, size, image, failure);
    }
    if (codec.decode_eight_bit != nullptr) {
        if (!codec.decode_eight_bit(data, size, image, failure)) {
            return false;
        }
        if (depth == DecodeDepth::kEightBit) {
            return true;
        }
        // Taken before WidenToDeep assigns a new float pixmap to image.pixels.
        const PixmapRef narrow = image.pixels;
        return WidenToDeep(*narrow, image, failure);
    }
    // Reached only without decode_eight_bit, so a codec read only by decode_deep fails an 8-bit
    // request as kUnsupported.
    if (codec.chain_loader == nullptr) {
        failure = {LoadFailure::kUnsupported,
                   std::string(codec.title) + " images are read only at full depth"};
        return false;
    }
    // The chain first, so that asking for one decoder keeps the chain's order.
    InstallPixmapLoaders();
    TMemoryView stream(data, size);
    const PixmapRef narrow = LoadPixmapWith(codec.chain_loader(), stream, &failure, watcher);
    if (narrow == nullptr) {
        return false;
    }
    if (depth == DecodeDepth::kDeep) {
        return WidenToDeep(*narrow, image, failure);  // the decode's notice stays
    }
    image.pixels = narrow;
    image.bits = 8;
    // Alpha follows the pixmap's format alone, as in WidenToDeep.
    image.alpha = narrow->format == PIXEL_RGBA8888 || narrow->format == PIXEL_BGRA8888;
    image.linear = false;
    return true;
}

bool EncodeImage(const TImageCodec& codec, const TPixmap& pixels, const TEncodeRequest& request,
                 TStream& stream, SaveFailure& failure) {
    failure = {};
    if (codec.encode == nullptr) {
        failure = {SaveFailure::kRefused, 0};
        return false;
    }
    TEncodeRequest asked = request;
    // The request is copied so feed can be cleared without touching the caller's. An encoder that
    // does not stream first waits for all pixels.height rows and then sees no feed.
    if (asked.feed != nullptr && !codec.takes_row_feed) {
        asked.feed->AwaitRows(pixels.height);
        asked.feed = nullptr;
    }
    return codec.encode(pixels, asked, stream, failure);
}
