// The library's side of its public types (include/cube2latlon): images to and
// from the engine's pixmaps, the engine's enums for the public ones, and the
// guard that turns any exception into a Status. Used by engine/api_*.cpp only;
// nothing here is installed.
//
// 16-bit samples travel through the engine as floats: a u16 value v is
// v / 65535 in float, as the deep PNG decoder holds it, and comes back as
// round(f x 65535), which is v again exactly (the float's error is far below
// half a step).
#pragma once

#include <exception>
#include <new>
#include <optional>

#include "cube2latlon/convert.h"
#include "cube2latlon/image.h"
#include "cube2latlon/image_io.h"
#include "cube2latlon/projection.h"
#include "cube2latlon/status.h"
#include "engine/output_target.h"
#include "image/pixmap.h"
#include "projection/cube_layouts.h"
#include "sampling/sampling_options.h"

namespace cube2latlon {

struct ImageAccess {
    // An image over pixmap's own samples, sharing them: no copy. channels and
    // type must describe pixmap's format (1 or 3 or 4 u8 for the 8-bit
    // formats, 4 f32 for PIXEL_RGBA_FLOAT).
    static Image Adopt(const PixmapRef& pixmap, int channels, SampleType type, Encoding encoding);
    // What keeps image's samples alive (empty for a View without an owner).
    static std::shared_ptr<void> Owner(const Image& image) { return image.storage_; }
    // A new image, samples zeroed, rows packed; empty when the memory cannot be had.
    static Image Allocate(int width, int height, int channels, SampleType type, Encoding encoding);
    // An image over data (rows stride bytes apart), kept alive by storage.
    static Image Over(std::shared_ptr<void> storage, uint8_t* data, int width, int height,
                      int channels, SampleType type, Encoding encoding, size_t stride);
};

// The 8-bit pixmap the ordinary decoder chain would give for a file holding
// image (sRGB, u8 or u16): grey PIXEL_GREY8, RGB PIXEL_RGB888, anything with
// alpha PIXEL_RGBA8888 (grey as red = green = blue); 16-bit samples keep their
// high byte, as the PNG decoder strips them. 8-bit grey, RGB and RGBA rows on
// the pixmaps' alignment are shared, not copied (the pass only reads them).
// Raises TAllocationError without memory.
PixmapRef NarrowPixmapOf(const Image& image);

// The PIXEL_RGBA_FLOAT pixmap the deep chain would hold for image: u8 v / 255,
// u16 v / 65535, f32 as it is; grey as red = green = blue, alpha 1 when there
// is none. Raises TAllocationError without memory.
PixmapRef DeepPixmapOf(const Image& image);

// pixmap (one of the 8-bit formats the decoders make, or any other, copied
// into RGBA) as a u8 sRGB image; shares the pixmap's samples where it can.
Image ImageOfNarrow(const PixmapRef& pixmap);

// A float pixmap (PIXEL_RGBA_FLOAT) as an image of channels 3 or 4 (or 4
// floats shared as they are): u8 and u16 as the PNG encoder rounds them (each
// value held to [0, 1], round(f x (2^bits - 1))), f32 copied. Empty without memory.
Image ImageOfDeep(const PixmapRef& pixels, int channels, SampleType type, Encoding encoding);

// The engine's names for the public ones; kAuto is no layout.
std::optional<::CubeLayout> EngineLayout(CubeMapLayout layout);
::SampleFilter EngineFilter(Filter filter);

// Status values used throughout.
// The codec table's row for a file format (kByExtension: PNG's).
const TImageCodec& CodecOf(FileFormat format);
// The engine's word for which panoramas carry GPano XMP.
::PanoramaMetadata EngineMetadata(PanoramaTags tags);

Status OutOfMemory();
Status BadOptions(const std::string& file, const std::string& detail);

// body() with every exception it raises turned into a kInternal status.
template <typename Body>
Status Guarded(Body body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    } catch (const std::exception& error) {
        try {
            return {Status::kInternal, "", error.what()};
        } catch (...) {
            return OutOfMemory();
        }
    } catch (...) {
        return {Status::kInternal, "", "unknown error"};  // short: no allocation
    }
}

}  // namespace cube2latlon
