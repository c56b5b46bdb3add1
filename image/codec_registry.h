// The codec registry: lookups in the codec table (image/codec_table.h) by
// content, by file extension and by name; the lists of formats for messages;
// a decode by one codec at the depth wanted and an encode by one codec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "image/codec.h"
#include "image/codec_table.h"
#include "image/decode_watcher.h"
#include "image/deep_image.h"
#include "image/loader.h"
#include "image/pixmap.h"
#include "image/save_failure.h"
#include "image/stream.h"

// Every codec, in the table's order.
std::span<const TImageCodec* const> Codecs();

// The first codec whose sniff claims data (a file's first bytes: kCodecSniffBytes
// of them, or all of a shorter file); null when none does.
const TImageCodec* FindCodecByContent(const uint8_t* data, size_t size);

// The codec claiming extension ("png", or ".png"), in any case; null for one
// no codec claims, or none.
const TImageCodec* FindCodecByExtension(std::string_view extension);

// The codec claiming the extension of file_name: what follows the last dot of
// its last path component ("out/pano.EXR"); null when that has no dot.
const TImageCodec* FindCodecForFileName(std::string_view file_name);

// The codec of that name ("png", "hdr"), in any case; null for an unknown name.
const TImageCodec* FindCodecByName(std::string_view name);

// The writer for a file so named: its extension's codec when that has an
// encoder, null otherwise (an unknown extension, or a format only read).
const TImageCodec* FindEncoderForFileName(std::string_view file_name);

// Which codecs a list names.
enum class CodecUse {
    kAll,
    kRead,      // with a decoder, 8-bit or deep
    kWritten,   // with an encoder
    kDeepOnly,  // read, but by no 8-bit decoder
};

bool CodecServes(const TImageCodec& codec, CodecUse use);

// The names for messages, in table order: "png, jpeg, hdr, exr" (kAll),
// "png, hdr, exr" (kWritten).
std::string ListCodecNames(CodecUse use = CodecUse::kAll);

// The titles as a sentence lists them: "PNG, JPEG, Radiance HDR or OpenEXR".
std::string ListCodecTitles(CodecUse use = CodecUse::kAll);

// The titles of the codecs written whose row holds(codec) says yes, joined
// as a sentence with last_joiner before the last ("PNG, WebP, TIFF or OpenEXR").
std::string ListWrittenTitles(bool (*holds)(const TImageCodec& codec),
                              std::string_view last_joiner = " or ");

// For data no decoder recognised (kUnrecognised): its reason names every
// format read, "not a PNG, JPEG, ... image", keeping what was found in
// brackets ("(the file is empty)"). Any other failure is left as it is.
void NameFormatsRead(LoadFailure& failure);

// How deep a decode is wanted.
enum class DecodeDepth {
    kEightBit,  // a pixmap of the chain's 8-bit formats (grey, RGB, RGBA)
    kDeep,      // PIXEL_RGBA_FLOAT, bits, alpha and linear as the file was
};

// Decodes the whole file in data with codec at depth into image: deep as
// image/deep_image.h says (a codec without a deep decoder: its 8-bit decode
// widened); at 8 bits image.pixels is the pixmap of the codec's 8-bit decoder
// (decode_eight_bit, or its decoder of the chain), bits 8,
// alpha when it has an alpha channel, not linear (watcher, when given, hears
// of its rows). False with failure set: as the decoder says, or kUnsupported
// for a depth the codec does not decode.
bool DecodeImage(const TImageCodec& codec, DecodeDepth depth, const uint8_t* data, size_t size,
                 TDeepImage& image, LoadFailure& failure, TDecodeWatcher* watcher = nullptr);

// An 8-bit pixmap of the chain as deep pixels: v / 255, grey as red = green =
// blue, alpha where the format has it; bits 8, not linear. False (kTooLarge)
// when the float pixmap would pass the image limits.
bool WidenToDeep(const TPixmap& narrow, TDeepImage& image, LoadFailure& failure);

// Encodes pixels with codec onto stream, as its unit says; a codec that does
// not take a row feed has request.feed awaited for every row first. False with
// failure set, kRefused for a codec that has no encoder.
bool EncodeImage(const TImageCodec& codec, const TPixmap& pixels, const TEncodeRequest& request,
                 TStream& stream, SaveFailure& failure);
