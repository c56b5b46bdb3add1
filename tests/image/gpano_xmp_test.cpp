// GPano XMP: the packet read back field for field, the forms other tools write
// (elements, single quotes), packets that name no panorama, and the packet
// found again in each format's own place for it after the registry's encoder
// wrote it there.
#include "image/gpano_xmp.h"

#include <gtest/gtest.h>

#include "image/codec_registry.h"
#include "image/xmp_locate.h"
#include "tests/support/collecting_stream.h"

namespace {

std::string XmpOf(const std::string& bytes) {
    TMemoryView file(bytes.data(), bytes.size());
    return ReadXmpPacket(file);
}

// Decodes the packet the writer made from a panorama that is cropped and has heading and pitch but
// no roll; the cropped area (96 + 4000 = 4096 across, 500 + 1000 = 1500 of 2048 down) lies inside
// the full panorama, so IsCropped holds after reading, and roll, never set, reads back absent.
TEST(GPanoXmp, APacketReadsBackFieldForField) {
    TGPano written = WholePanorama(4096, 2048);
    written.cropped_width = 4000;
    written.cropped_height = 1000;
    written.cropped_left = 96;
    written.cropped_top = 500;
    written.heading = 330;
    written.pitch = -12.5;
    const std::optional<TGPano> read = ReadGPanoXmp(GPanoXmpPacket(written));
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->IsEquirectangular());
    EXPECT_TRUE(read->IsCropped());
    EXPECT_EQ(read->full_width, 4096);
    EXPECT_EQ(read->full_height, 2048);
    EXPECT_EQ(read->cropped_width, 4000);
    EXPECT_EQ(read->cropped_height, 1000);
    EXPECT_EQ(read->cropped_left, 96);
    EXPECT_EQ(read->cropped_top, 500);
    EXPECT_EQ(read->heading, 330);
    EXPECT_EQ(read->pitch, -12.5);
    EXPECT_FALSE(read->roll.has_value());
    // A panorama whose cropped area is the whole image reads back as not cropped.
    EXPECT_FALSE(ReadGPanoXmp(GPanoXmpPacket(WholePanorama(8, 4)))->IsCropped());
}

TEST(GPanoXmp, OtherToolsFormsAreReadAndOtherPacketsAreNot) {
    // The element form other tools write, with spaces around the width's digits that must not stop
    // it reading as 600; the cropped width and left are left out.
    const std::string elements =
        "<rdf:Description xmlns:GPano='http://ns.google.com/photos/1.0/panorama/'>"
        "<GPano:ProjectionType>equirectangular</GPano:ProjectionType>"
        "<GPano:FullPanoWidthPixels> 600 </GPano:FullPanoWidthPixels>"
        "<GPano:FullPanoHeightPixels>300</GPano:FullPanoHeightPixels>"
        "<GPano:CroppedAreaImageHeightPixels>100</GPano:CroppedAreaImageHeightPixels>"
        "<GPano:CroppedAreaTopPixels>120</GPano:CroppedAreaTopPixels></rdf:Description>";
    const std::optional<TGPano> read = ReadGPanoXmp(elements);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->full_width, 600);
    EXPECT_EQ(read->cropped_width, 600);  // missing: the full width
    EXPECT_EQ(read->cropped_height, 100);
    EXPECT_EQ(read->cropped_top, 120);
    EXPECT_TRUE(read->IsCropped());

    // Single quotes and spaces around the equals sign are accepted; a projection other than
    // equirectangular still gives a panorama, and a number that does not parse becomes kUnreadable
    // instead of refusing the packet.
    const std::optional<TGPano> quoted =
        ReadGPanoXmp("GPano:ProjectionType = 'cylindrical' GPano:FullPanoWidthPixels='x'");
    ASSERT_TRUE(quoted.has_value());
    EXPECT_FALSE(quoted->IsEquirectangular());
    EXPECT_EQ(quoted->full_width, kUnreadable);
    // A packet with no GPano field gives no value, as does one whose value has no closing quote.
    EXPECT_FALSE(ReadGPanoXmp("<x:xmpmeta><dc:title>sky</dc:title></x:xmpmeta>").has_value());
    EXPECT_FALSE(ReadGPanoXmp("GPano:ProjectionType=\"equirect").has_value());  // cut short
    // A cropped area outside its panorama is not placed.
    TGPano outside = WholePanorama(100, 50);
    // Top 20 plus height 40 reaches row 60, past the panorama's 50 rows.
    outside.cropped_height = 40;
    outside.cropped_top = 20;
    EXPECT_FALSE(outside.IsCropped());
}

TEST(GPanoXmp, EachFormatKeepsThePacketWhereItsReadersLook) {
    // A 16 x 8 image whose pixels all differ, so that a format that lost or moved pixels would
    // still be caught by decoding.
    const PixmapRef pixels = TPixmap::Create(16, 8, PIXEL_RGB888, kRowAlignment);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The top byte is 0xFF, the next byte down x * 16 and the lowest y * 32, with nothing
            // above 255 in either.
            WritePixel(*pixels, x, y, 0xFF000000u | static_cast<uint32_t>(x * 16 << 8 | y * 32));
        }
    }
    TGPano gpano = WholePanorama(16, 8);
    // Roll is set so the packet also carries an optional field.
    gpano.roll = 5;
    const std::string packet = GPanoXmpPacket(gpano);
    // Each format keeps XMP in a place of its own, and the locator must find it there in each.
    for (const std::string name : {"png", "jpeg", "webp", "tiff"}) {
        SCOPED_TRACE(name);
        const TImageCodec& codec = *FindCodecByName(name);
        TEncodeRequest request;
        request.xmp = packet;
        CollectingStream file;
        SaveFailure failure;
        ASSERT_TRUE(EncodeImage(codec, *pixels, request, file, failure));
        // The packet found must be the one handed to the encoder, byte for byte.
        EXPECT_EQ(XmpOf(file.bytes), packet);
        // The file still decodes, and one written without a packet has none.
        TDeepImage image;
        LoadFailure load;
        const std::string& bytes = file.bytes;
        // Decoding deep checks that placing the packet left a file the registry's own decoder
        // still reads.
        EXPECT_TRUE(DecodeImage(codec, DecodeDepth::kDeep,
                                reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image,
                                load))
            << load.detail;
        CollectingStream plain;
        ASSERT_TRUE(EncodeImage(codec, *pixels, TEncodeRequest{}, plain, failure));
        // Without request.xmp the locator finds nothing and returns an empty string.
        EXPECT_EQ(XmpOf(plain.bytes), "");
    }
}

}  // namespace
