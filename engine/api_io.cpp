// ReadImage and WriteImage on the engine's decoders and writers: a file is
// opened once (regular files only), its first bytes say which chain decodes
// it (the deep one for 16-bit PNG, Radiance, OpenEXR and TIFF, which keeps
// every bit; the 8-bit one otherwise, which keeps grey as grey), and a write goes
// through the writers the conversions use, by the file's kind.
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

#include "cube2latlon/image_io.h"
#include "engine/api_adapters.h"
#include "engine/deep_pass.h"
#include "engine/output_target.h"
#include "engine/parallel_pass.h"
#include "engine/status.h"
#include "image/codec_registry.h"
#include "image/codec_table.h"
#include "image/deep_loader.h"
#include "image/deep_png.h"
#include "image/gpano_xmp.h"
#include "image/loader.h"
#include "image/source_file.h"

namespace cube2latlon {

namespace {

// The public word for each format written, mapped once to its row of the
// codec table, which says everything else: its name, title, extensions and
// what its files hold.
struct FormatRow {
    FileFormat format;
    const TImageCodec* codec;
};
constexpr FormatRow kFormats[] = {
    {FileFormat::kPng, &kPngCodec},   {FileFormat::kHdr, &kHdrCodec},
    {FileFormat::kExr, &kExrCodec},   {FileFormat::kJpeg, &kJpegCodec},
    {FileFormat::kWebp, &kWebpCodec}, {FileFormat::kTiff, &kTiffCodec},
};

// "PNG (.png), Radiance HDR (.hdr), ... and TIFF (.tif)".
std::string KnownFormats() {
    std::string text;
    const size_t count = std::size(kFormats);
    for (size_t i = 0; i < count; ++i) {
        const TImageCodec& codec = *kFormats[i].codec;
        text += i == 0 ? "" : (i + 1 == count ? " and " : ", ");
        text += std::string(codec.title) + " (." + std::string(codec.extensions.front()) + ")";
    }
    return text;
}

std::optional<FileFormat> FormatOfCodec(const TImageCodec* codec) {
    for (const FormatRow& row : kFormats) {
        if (row.codec == codec) {
            return row.format;
        }
    }
    return std::nullopt;
}

// Whether the first bytes of a file are a PNG of 16 bits a channel: the
// signature, then the IHDR chunk, whose bit depth is byte 24 of the file.
bool IsSixteenBitPng(const uint8_t* head, size_t size) {
    return size >= 25 && IsPngData(head, size) && std::memcmp(head + 12, "IHDR", 4) == 0 &&
           head[24] == 16;
}

Status CannotRead(const std::string& path, const LoadFailure& failure) {
    LoadFailure reason = failure;
    NameFormatsRead(reason);
    return StatusOfLine(Status::kBadInput, path, DescribeLoadFailure(path, reason));
}

Status CannotWrite(const std::string& path, const SaveFailure& failure) {
    return StatusOfLine(Status::kCannotWrite, path, DescribeSaveFailure(path, failure));
}

// A deep decode as an image: floats where the file held linear light, 16 bits
// where it held them, 8 otherwise; 3 channels, 4 with alpha.
Image ImageOfDecoded(const TDeepImage& decoded) {
    const int channels = decoded.alpha ? 4 : 3;
    if (decoded.linear) {
        return ImageOfDeep(decoded.pixels, channels, SampleType::kF32, Encoding::kLinear);
    }
    return ImageOfDeep(decoded.pixels, channels,
                       decoded.bits == 16 ? SampleType::kU16 : SampleType::kU8, Encoding::kSrgb);
}

}  // namespace

const TImageCodec& CodecOf(FileFormat format) {
    for (const FormatRow& row : kFormats) {
        if (row.format == format) {
            return *row.codec;
        }
    }
    return kPngCodec;
}

const char* FileFormatName(FileFormat format) {
    // The rows' names are literals, so their views end in a null.
    return format == FileFormat::kByExtension ? "by extension" : CodecOf(format).name.data();
}

std::optional<FileFormat> FileFormatNamed(std::string_view name) {
    const TImageCodec* codec = FindCodecByName(name);
    return FormatOfCodec(codec != nullptr ? codec : FindCodecByExtension(name));
}

std::string FileFormatNames() {
    std::string names;
    for (const FormatRow& row : kFormats) {
        names += (names.empty() ? "" : ", ") + std::string(row.codec->name);
    }
    return names;
}

FormatHolds WhatFormatHolds(FileFormat format) {
    const TImageCodec& codec = CodecOf(format);
    return {codec.holds_eight_bits, codec.holds_sixteen_bits, codec.holds_floats,
            codec.holds_alpha};
}

Status FormatOfPath(const std::string& path, FileFormat& format) {
    return Guarded([&]() -> Status {
        const size_t dot = path.rfind('.');
        const size_t slash = path.find_last_of("/\\");
        if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) {
            return BadOptions(
                path,
                "no extension to tell the kind of file; the kinds written are " + KnownFormats());
        }
        const std::optional<FileFormat> known =
            FormatOfCodec(FindCodecByExtension(path.substr(dot + 1)));
        if (known) {
            format = *known;
            return {};
        }
        return BadOptions(path, "unknown kind of file \"." + path.substr(dot + 1) +
                                    "\"; the kinds written are " + KnownFormats());
    });
}

Status ReadImage(const std::string& path, Image& image, std::string* notice) {
    return Guarded([&]() -> Status {
        InstallPixmapLoaders();
        LoadFailure failure;
        std::unique_ptr<TCStream> stream = OpenSourceFile(path, failure);
        if (stream == nullptr) {
            return CannotRead(path, failure);
        }
        uint8_t head[32];
        const size_t got = stream->Read(head, sizeof head);
        if (!stream->Seek(0)) {
            return CannotRead(path, {LoadFailure::kCannotOpen, "cannot read"});
        }
        Image read;
        // A TIFF keeps its samples as the file holds them, 8, 16 or 32 bits.
        if (IsDeepOnlyData(head, got) || IsSixteenBitPng(head, got) ||
            DepthNeedsWholeFile(head, got)) {
            TDeepImage decoded;
            if (!LoadDeepImageFromStream(*stream, decoded, failure)) {
                return CannotRead(path, failure);
            }
            read = ImageOfDecoded(decoded);
        } else {
            const PixmapRef pixmap = LoadNarrowImageFromStream(*stream, &failure);
            if (pixmap == nullptr) {
                return CannotRead(path, failure);
            }
            read = ImageOfNarrow(pixmap);
        }
        if (read.Empty()) {
            return OutOfMemory();
        }
        image = std::move(read);
        if (notice != nullptr) {
            *notice = failure.notice;
        }
        return {};
    });
}

::PanoramaMetadata EngineMetadata(PanoramaTags tags) {
    switch (tags) {
        case PanoramaTags::kAuto:
            return ::PanoramaMetadata::kAuto;
        case PanoramaTags::kGPano:
            return ::PanoramaMetadata::kGPano;
        case PanoramaTags::kNone:
            break;
    }
    return ::PanoramaMetadata::kNone;
}

Status WriteImage(const std::string& path, const Image& image, const WriteOptions& options) {
    return Guarded([&]() -> Status {
        FileFormat format = options.format;
        if (format == FileFormat::kByExtension) {
            const Status known = FormatOfPath(path, format);
            if (!known.Ok()) {
                return known;
            }
        }
        if (options.compression < 0 || options.compression > 9) {
            return BadOptions(path, "compression needs a level from 0 to 9, not " +
                                        std::to_string(options.compression));
        }
        if (options.quality < 1 || options.quality > 100) {
            return BadOptions(path, "quality needs a number from 1 to 100, not " +
                                        std::to_string(options.quality));
        }
        if (image.Empty()) {
            return {Status::kBadInput, path, "an empty image has nothing to write"};
        }
        // Alpha into a format without it, refused as the converter refuses
        // --alpha keep there: never dropped silently.
        OutputFormat asked;
        asked.codec = &CodecOf(format);
        asked.keep_alpha = image.HasAlpha();
        const std::string cannot_hold = FormatMistake(asked, {"", "an image with alpha"});
        if (!cannot_hold.empty()) {
            return BadOptions(path, cannot_hold);
        }
        const bool panorama = image.Width() == 2 * image.Height();
        if (options.metadata == PanoramaTags::kGPano && !panorama) {
            return BadOptions(path,
                              "GPano metadata is for an equirectangular panorama, its width twice "
                              "its height, not " +
                                  std::to_string(image.Width()) + " x " +
                                  std::to_string(image.Height()));
        }
        const OutputTarget target{path, path, nullptr};
        SaveFailure failure;
        const bool linear = image.ColourEncoding() == Encoding::kLinear;
        // The packet of the whole panorama, in the formats the converter puts it in.
        const TImageCodec& codec = CodecOf(format);
        const OutputFormat tagged{&codec, 8, false, 0, 90, EngineMetadata(options.metadata)};
        const std::string xmp = panorama && tagged.CarriesPanoramaMetadata()
                                    ? GPanoXmpPacket(WholePanorama(image.Width(), image.Height()))
                                    : std::string();
        int depth = 8;
        if (&codec == &kPngCodec) {
            depth = options.png_depth != 0 ? options.png_depth
                                           : (image.Samples() == SampleType::kU8 ? 8 : 16);
            if (depth != 8 && depth != 16) {
                return BadOptions(
                    path, "a PNG holds 8 or 16 bits a channel, not " + std::to_string(depth));
            }
            if (depth == 8 && image.Samples() == SampleType::kU8 && !linear) {
                // The samples as they are, grey kept grey: the 8-bit writer.
                const PixmapRef pixmap = NarrowPixmapOf(image);
                const bool saved =
                    SaveEightBit(*pixmap,
                                 {&kPngCodec, 8, false, options.compression, options.quality,
                                  PanoramaMetadata::kGPano, UsableCores()},
                                 target, failure, nullptr, xmp);
                return saved ? Status{} : CannotWrite(path, failure);
            }
        }
        if (&codec != &kPngCodec && codec.holds_sixteen_bits &&
            image.Samples() != SampleType::kU8) {
            // 16 bits, or floats for linear light where the format holds them
            // (ForSource below).
            depth = linear ? 8 : 16;
        }
        // Every other write goes through floats, in the file's encoding.
        const PixmapRef pixels = DeepPixmapOf(image);
        const bool alpha = image.HasAlpha() && codec.holds_alpha;
        const OutputFormat output = OutputFormat{&codec,          depth,
                                                 alpha,           options.compression,
                                                 options.quality, PanoramaMetadata::kNone,
                                                 UsableCores()}
                                        .ForSource(linear);
        ConvertPanoramaEncoding(*pixels, linear, output.IsLinear());
        return SaveDeep(*pixels, output, target, failure, nullptr, xmp)
                   ? Status{}
                   : CannotWrite(path, failure);
    });
}

}  // namespace cube2latlon
