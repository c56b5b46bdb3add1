// Reading and writing images in the formats the engine reads and writes:
// PNG, JPEG, Radiance HDR, OpenEXR, WebP and TIFF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cube2latlon/image.h"
#include "cube2latlon/status.h"

namespace cube2latlon {

// The kinds of file written.
enum class FileFormat {
    kByExtension,  // from the name: .png, .hdr, .exr, .jpg, .webp, .tif (in any case)
    kPng,          // PNG, 8 or 16 bits a channel
    kHdr,          // Radiance RGBE (.hdr): linear RGB, no alpha
    kExr,          // OpenEXR (.exr): linear half floats, RGB or RGBA
    kJpeg,         // JPEG (.jpg, .jpeg): 8-bit RGB at WriteOptions::quality, no alpha
    kWebp,         // WebP (.webp): 8-bit RGB or RGBA; quality 100 is lossless
    kTiff,         // TIFF (.tif, .tiff): 8 or 16 bits a channel, floats for linear light
};

// "png", "hdr", "exr", "jpeg", "webp", "tiff" ("by extension" for kByExtension).
const char* FileFormatName(FileFormat format);

// The format of a name: those above or an extension ("jpg", "tif"), in any
// case, as the converter's --format takes them; nothing for any other.
std::optional<FileFormat> FileFormatNamed(std::string_view name);

// The names of the formats written, for messages: "png, hdr, exr, ...".
std::string FileFormatNames();

// What a format's files hold (kByExtension: PNG's).
struct FormatHolds {
    bool eight_bits = false;
    bool sixteen_bits = false;
    bool floats = false;  // linear light
    bool alpha = false;
};
FormatHolds WhatFormatHolds(FileFormat format);

// The format a file name's extension names; kBadOptions, saying which
// formats are known, for any other name.
Status FormatOfPath(const std::string& path, FileFormat& format);

// Reads the image in the file at path: PNG (every colour type and depth,
// interlaced or not), JPEG, Radiance HDR, OpenEXR, WebP or TIFF, told apart
// by their content, whatever the name says.
//   8-bit PNG, JPEG   u8, sRGB; grey stays 1 channel, alpha (or PNG
//                     transparency) gives 4 (grey with alpha too)
//   WebP, 8-bit TIFF  u8, sRGB; 3 channels, 4 with alpha (grey as RGB)
//   16-bit PNG, TIFF  u16, sRGB; 3 channels, 4 with alpha (grey as RGB)
//   Radiance, OpenEXR f32, linear; 3 channels, 4 when the file has alpha
//   and float TIFF
// kBadInput naming the file when it cannot be read or decoded; image is then
// left as it was. notice, when given, gets what a person should know about a
// file read all the same (its data ends early and the rest is filled in), or
// is emptied.
Status ReadImage(const std::string& path, Image& image, std::string* notice = nullptr);

// Whether an image written carries GPano XMP, the 360 metadata photo sites
// read, as an equirectangular panorama (width twice its height) seen whole.
enum class PanoramaTags {
    kNone,   // never: nothing says an image is a panorama
    kAuto,   // a 2:1 image in JPEG, WebP or TIFF, as the converter's --metadata auto
    kGPano,  // a 2:1 image in any format with a place for it, PNG too; kBadOptions otherwise
};

struct WriteOptions {
    FileFormat format = FileFormat::kByExtension;
    // Bits per channel of a PNG: 8 or 16; 0 takes them from the image (u8: 8,
    // u16 and f32: 16).
    int png_depth = 0;
    // PNG deflate level, 0 (stored, fastest) to 9 (smallest); TIFF's deflate
    // (0: stored). Level 1, the converter's: on a photograph well under half
    // the stored file's bytes for a small part of the time.
    int compression = 1;
    // JPEG and WebP quality, 1 to 100 (WebP's 100: lossless).
    int quality = 90;
    PanoramaTags metadata = PanoramaTags::kNone;
};

// Writes image to path as options say. A file already there is replaced only
// by the whole new file (a failed write leaves it as it was). Colour is
// brought into the file's encoding (sRGB for PNG, linear for Radiance and
// OpenEXR); a PNG holds values to [0, 1] and rounds them to its depth. Grey
// becomes RGB (red = green = blue), except that an 8-bit PNG keeps grey
// without alpha as grey.
// kBadOptions for an unknown extension, a depth other than 8 or 16, or an
// image with alpha into JPEG or Radiance HDR (which have none),
// kCannotWrite when the file cannot be written, kBadInput for an empty image.
Status WriteImage(const std::string& path, const Image& image, const WriteOptions& options = {});

}  // namespace cube2latlon
