// GPano XMP: the panorama metadata photo sites and viewers read to show an
// equirectangular image as a 360-degree one. Written as one XMP packet (the
// same packet in every format that has a place for it) and read back
// tolerantly: each GPano field as an attribute (GPano:X="v") or as an element
// (<GPano:X>v</GPano:X>), whichever a tool wrote.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TGPano {
    std::string projection = "equirectangular";  // GPano:ProjectionType
    // The whole panorama, and the part of it the image holds (all of it when
    // not cropped), in pixels, as written (64 bits, so no sum of two wraps);
    // kUnreadable for a value that is not a whole number of pixels.
    int64_t full_width = 0;
    int64_t full_height = 0;
    int64_t cropped_width = 0;
    int64_t cropped_height = 0;
    int64_t cropped_left = 0;
    int64_t cropped_top = 0;
    // Where the centre of the image looks, in degrees, when a turn made it.
    std::optional<double> heading;
    std::optional<double> pitch;
    std::optional<double> roll;

    bool IsEquirectangular() const;
    // The cropped area is smaller than the full panorama, and fits inside it
    // (the left edge may wrap round in longitude).
    bool IsCropped() const;
};

// A size field that was there but is no whole number of pixels (a sign, a
// fraction, letters, more digits than 64 bits hold).
inline constexpr int64_t kUnreadable = -1;

// Why gpano's sizes cannot describe any panorama, checked one against the
// other: a field unreadable, a cropped area larger than its full panorama or
// reaching below its bottom, a left edge beyond its width. Empty when they
// can (all zero: no sizes given, a whole panorama).
std::string GPanoSizeFault(const TGPano& gpano);

// The GPano of an uncropped width x height equirectangular panorama.
TGPano WholePanorama(int width, int height);

// The XMP packet for gpano: <?xpacket ...?> around one rdf:Description whose
// attributes are the GPano fields.
std::string GPanoXmpPacket(const TGPano& gpano);

// The GPano fields of an XMP packet (or of any text holding one); none when it
// names no GPano:ProjectionType. Sizes missing stay 0, unreadable ones are
// kUnreadable; a cropped size of 0 is taken as the full size, a full size of 0
// as the cropped size.
std::optional<TGPano> ReadGPanoXmp(std::string_view xmp);

// The namespace a JPEG APP1 segment of XMP starts with (and a NUL after it).
inline constexpr std::string_view kXmpJpegNamespace = "http://ns.adobe.com/xap/1.0/";
// The keyword of a PNG iTXt chunk holding XMP.
inline constexpr std::string_view kXmpPngKeyword = "XML:com.adobe.xmp";
// The TIFF tag holding XMP (XMLPacket).
inline constexpr int kXmpTiffTag = 700;
