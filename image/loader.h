// The decoder chain and LoadPixmapFromUrl.
// Decoders form a singly linked list through _succ; creating one puts it at the
// head, so start-up creates the PNG decoder first and the JPEG decoder second and
// the chain tries JPEG first. A decoder that does not recognise its input, or
// finds it damaged, returns null and says why in the LoadFailure it is given.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "image/decode_watcher.h"
#include "image/pixmap.h"
#include "image/stream.h"

// Why a load gave no pixmap. kind tells the class of problem; detail is the
// phrase a person reads after the file name (for example
// "damaged PNG data (IDAT: incorrect header check)"); empty means the kind's
// usual wording.
struct LoadFailure {
    enum Kind {
        kNone,
        kCannotOpen,    // missing or unreadable (detail holds the system's reason)
        kNotAFile,      // a directory, device or other non-regular file
        kUnrecognised,  // data of none of the formats read
        kDamaged,       // recognised but broken or truncated
        kUnsupported,   // recognised but a layout we do not convert (e.g. CMYK JPEG)
        kTooLarge,      // dimensions beyond the limits below
    };
    LoadFailure() = default;
    LoadFailure(Kind failure_kind, std::string failure_detail)
        : kind(failure_kind), detail(std::move(failure_detail)) {}

    Kind kind = kNone;
    std::string detail;
    // Only with a pixmap: what a person should know about a source that loaded
    // from data that was not whole (for example "the JPEG data ends early:
    // the file held 512 of 3072 rows, the rest is filled in"); empty otherwise.
    std::string notice;
};

// The largest source accepted: either side at most kMaxImageSide pixels and the
// decoded image at most MaxImageBytes() bytes. That is 4 GiB where the machine
// has the memory for it (a 32768 x 24576 RGB cross, face size 8192, is 2.25
// GiB), and a header claiming more is refused before anything is allocated.
constexpr int kMaxImageSide = 65536;
constexpr long long kMaxImageBytesCeiling = 4LL << 30;
// Accepted on any machine, whatever its memory: a 16384 x 12288 RGBA cross
// (face size 4096) is 768 MiB.
constexpr long long kMinImageBytesLimit = 1LL << 30;

// The decoded bytes accepted on a machine of physical_bytes of memory (0 when
// not known): half of it, so the decoder's own working memory, the panorama and
// the rest of the system keep the other half, held between the two bounds above.
// In a container granting container_bytes (0: none), at most half of that.
long long ImageBytesLimitFor(long long physical_bytes, long long container_bytes = 0);

// ImageBytesLimitFor this machine's physical memory and this process's
// container (image/container_memory.h), worked out once.
long long MaxImageBytes();

// For the decoders, before they allocate: true when a width x height image of
// bytes_per_pixel bytes (rows padded to 4 bytes) is within the limits above
// and of a shape the thread's ScopedImageShapeCheck (below) takes; otherwise
// false with failure set to kTooLarge, or kUnsupported with the check's reason.
bool WithinImageLimits(long long width, long long height, int bytes_per_pixel,
                       LoadFailure& failure);

// What a caller can use of the image decoded on its thread, beyond the
// limits: the shape of the layout it expects (a cube cross, a square face,
// a panorama it can cut into faces), when it knows it. Given the header's
// size, the reason a width x height image is refused (the phrase after the
// file's name), or "" to take it.
using ImageShapeCheck = std::function<std::string(long long width, long long height)>;

// While one lives, WithinImageLimits on its thread asks its check too (the
// innermost's, when they nest) and refuses what it refuses as kUnsupported.
// Every decoder asks WithinImageLimits from the header, before it makes any
// pixels, so a source of the wrong shape costs no decode.
class ScopedImageShapeCheck {
  public:
    explicit ScopedImageShapeCheck(ImageShapeCheck check);
    ~ScopedImageShapeCheck();
    ScopedImageShapeCheck(const ScopedImageShapeCheck&) = delete;
    ScopedImageShapeCheck& operator=(const ScopedImageShapeCheck&) = delete;

  private:
    friend bool WithinImageLimits(long long, long long, int, LoadFailure&);
    ImageShapeCheck check_;
    ScopedImageShapeCheck* outer_;
};

class TPixmapLoader {
  public:
    TPixmapLoader();  // links this decoder in at the head of the chain
    virtual ~TPixmapLoader();
    // Decodes from the stream's current position. Null when the data is not
    // this decoder's or cannot be decoded; failure then says why.
    virtual PixmapRef LoadPixmap(TStream& stream, LoadFailure& failure) = 0;
    // The same, telling watcher (when not null) of the pixmap and of its rows as
    // they are decoded. A decoder that cannot tell decodes as LoadPixmap does.
    virtual PixmapRef LoadPixmapWatched(TStream& stream, LoadFailure& failure,
                                        TDecodeWatcher* watcher) {
        (void)watcher;
        return LoadPixmap(stream, failure);
    }

    TPixmapLoader* _succ = nullptr;
};

// Head of the decoder chain (null until start-up builds it).
TPixmapLoader* FirstPixmapLoader();

// Builds the chain once, of the 8-bit decoders of the codec table
// (image/codec_table.h) in their chain_order: JPEG is tried first, then PNG.
void InstallPixmapLoaders();

// Opens url, tries each decoder in chain order (seeking back to the start before
// each attempt; a stream error inside an attempt counts as a null result) and
// closes the file. Never raises for a bad file; null with failure filled in
// (the reason of a decoder that recognised the data wins over "not an image").
// Builds the chain first if start-up has not.
// watcher, when given, hears of the pixmap and its rows as they are decoded.
PixmapRef LoadPixmapFromUrl(const std::string& url, LoadFailure* failure = nullptr,
                            TDecodeWatcher* watcher = nullptr);

// The same chain walk on a stream the caller opened, from its current position
// (which must be seekable: a pipe's bytes go into a TMemoryStream first). The
// stream stays open. watcher as for LoadPixmapFromUrl.
PixmapRef LoadPixmapFromStream(TStream& stream, LoadFailure* failure = nullptr,
                               TDecodeWatcher* watcher = nullptr);

// One decoder's attempt, as the chain makes each, from the stream's current
// position: a stream error or a refused allocation inside it is a null result
// with its reason, and a decoder that gives null without one did not
// recognise the data (kUnrecognised). watcher as for LoadPixmapFromUrl.
PixmapRef LoadPixmapWith(TPixmapLoader& loader, TStream& stream, LoadFailure* failure = nullptr,
                         TDecodeWatcher* watcher = nullptr);

// What a decoder of bytes in memory calls its file where a library it quotes
// names the file it reads ("Error reading pixel data from image file ..."):
// DescribeLoadFailure writes the file's own name in its place.
inline constexpr char kFileNameInReason[] = "\x01file\x01";

// The formats the decoder chain reads, as a sentence lists them, from the
// codec table: "PNG or JPEG".
std::string ChainFormatTitles();

// One line naming the file and what was wrong, e.g.
// "cubemap1.png: not a PNG or JPEG image" (data no decoder recognised: the
// chain's formats named), the file's name also where the reason quotes a
// library naming it (kFileNameInReason).
std::string DescribeLoadFailure(const std::string& url, const LoadFailure& failure);
