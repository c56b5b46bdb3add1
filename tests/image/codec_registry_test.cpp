// The codec registry: each format's sniff on its real seed files (and on
// nobody else's), the lookups by extension, file name and name, the lists for
// messages, the 8-bit chain built in the table's order, and a decode by one
// codec at either depth.
#include "image/codec_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "image/jpeg_loader.h"
#include "image/png_loader.h"

namespace {

// Reads the whole file as raw bytes in binary mode; a file that cannot be opened gives an empty
// string rather than an error.
std::string Read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A null codec maps to "none", so lookups compare as strings and a miss prints readably; the
// file-name cases below use "none" for this.
std::string NameOf(const TImageCodec* codec) {
    return codec != nullptr ? std::string(codec->name) : "none";
}

// tests/fuzz/seeds holds a folder of real files per format.
struct SeedFolder {
    // Subfolder of C2L_TEST_SEEDS_DIR holding that format's real files.
    const char* folder;
    // Name of the codec expected to claim every file in the folder.
    const char* codec;
};
// Six formats have seed folders; ktx2, though in the table, has none here.
constexpr SeedFolder kSeedFolders[] = {{"png", "png"}, {"jpeg", "jpeg"}, {"hdr", "hdr"},
                                       {"exr", "exr"}, {"webp", "webp"}, {"tiff", "tiff"}};

// Each seed is sniffed twice, once on its first kCodecSniffBytes (or the whole file if it is
// shorter) and once on the whole file. Every codec's sniff is summed as a count, so a total of 1
// means that no other codec's sniff also accepts the file, beyond FindCodecByContent naming the
// right one.
TEST(CodecRegistry, EachSeedFileIsClaimedByItsOwnCodecAlone) {
    for (const SeedFolder& seeds : kSeedFolders) {
        const std::filesystem::path folder =
            std::filesystem::path(C2L_TEST_SEEDS_DIR) / seeds.folder;
        ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            SCOPED_TRACE(entry.path().string());
            const std::string bytes = Read(entry.path());
            const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
            // What a reader of the first bytes sees, and the whole file.
            for (size_t size : {std::min(bytes.size(), kCodecSniffBytes), bytes.size()}) {
                // The first registered match must be this folder's codec.
                EXPECT_EQ(NameOf(FindCodecByContent(data, size)), seeds.codec);
                int claims = 0;
                for (const TImageCodec* codec : Codecs()) {
                    claims += codec->sniff(data, size);
                }
                EXPECT_EQ(claims, 1);
            }
            ++files;
        }
        EXPECT_GT(files, 0) << folder;
    }
}

// Short or partial openings and formats absent from the table must all go unclaimed, the empty
// input included.
TEST(CodecRegistry, DataNoFormatStartsWithIsClaimedByNone) {
    const std::string cases[] = {"", "#", "\x89PNG", "\xFF\xD8", "v/1", "GIF89a", "BM6\0\0\0"};
    for (const std::string& bytes : cases) {
        EXPECT_EQ(FindCodecByContent(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                  nullptr)
            << bytes;
    }
}

TEST(CodecRegistry, ExtensionsAndFileNamesFindTheirCodec) {
    // FindCodecForFileName and FindEncoderForFileName are checked on the same names.
    struct {
        const char* name;
        const char* codec;  // of FindCodecForFileName
        bool written;       // FindEncoderForFileName finds it
    } const cases[] = {
        {"pano.png", "png", true},  // any case, any folder
        {"PANO.PNG", "png", true},
        {"a.b/pano.Exr", "exr", true},
        {"out/x.hdr", "hdr", true},
        {"photo.jpg", "jpeg", true},
        {"photo.JPEG", "jpeg", true},
        {"pano.tif", "tiff", true},
        {"pano.TIFF", "tiff", true},
        {"pano.webp", "webp", true},
        {"pano.txt", "none", false},
        {"pano", "none", false},
        {"pano.", "none", false},
        {"dir.png/pano", "none", false},
        {".png", "png", true},
        {"pano.png.gz", "none", false},
        {"dir.exr\\pano", "none", false},
        {"dir\\pano.Hdr", "hdr", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameOf(FindCodecForFileName(c.name)), c.codec) << c.name;
        EXPECT_EQ(FindEncoderForFileName(c.name) != nullptr, c.written) << c.name;
    }

    // FindCodecByExtension takes the extension with or without its dot, in any case, and knows
    // aliases such as jpg; an empty string or a lone dot finds nothing.
    EXPECT_EQ(NameOf(FindCodecByExtension("png")), "png");
    EXPECT_EQ(NameOf(FindCodecByExtension(".JPG")), "jpeg");
    EXPECT_EQ(NameOf(FindCodecByExtension("Jpeg")), "jpeg");
    EXPECT_EQ(FindCodecByExtension(""), nullptr);
    EXPECT_EQ(FindCodecByExtension("."), nullptr);
    EXPECT_EQ(FindCodecByExtension("gif"), nullptr);
}

TEST(CodecRegistry, NamesFindTheirCodecAndEveryCodecIsWellFormed) {
    // Both sets are shared across all codecs, so a name or extension claimed twice fails its
    // insert.
    std::set<std::string> names, extensions;
    for (const TImageCodec* codec : Codecs()) {
        SCOPED_TRACE(std::string(codec->name));
        EXPECT_EQ(FindCodecByName(codec->name), codec);
        EXPECT_TRUE(names.insert(std::string(codec->name)).second);
        EXPECT_FALSE(codec->title.empty());
        ASSERT_FALSE(codec->extensions.empty());
        for (std::string_view extension : codec->extensions) {
            EXPECT_TRUE(extensions.insert(std::string(extension)).second) << extension;
            // Each extension must lead back to the codec that lists it, so lookup and table agree.
            EXPECT_EQ(FindCodecByExtension(extension), codec);
        }
        EXPECT_NE(codec->sniff, nullptr);
        EXPECT_GT(codec->sniff_bytes, 0u);
        // The sniff must need no more than kCodecSniffBytes, the prefix the seed test above feeds
        // it.
        EXPECT_LE(codec->sniff_bytes, kCodecSniffBytes);
        EXPECT_TRUE(CodecServes(*codec, CodecUse::kRead));
        // A codec has a chain loader exactly when it has a chain position (chain_order >= 0).
        EXPECT_EQ(codec->chain_loader != nullptr, codec->chain_order >= 0);
    }
    // Name lookup ignores case but accepts only names, never extensions.
    EXPECT_EQ(NameOf(FindCodecByName("EXR")), "exr");
    EXPECT_EQ(FindCodecByName("jpg"), nullptr);  // a name, not an extension
    EXPECT_EQ(FindCodecByName(""), nullptr);
}

TEST(CodecRegistry, ListsNameTheFormatsInTableOrder) {
    // With no use given, every codec is listed; written drops ktx2, and deep-only keeps the
    // formats with no 8-bit decoder.
    EXPECT_EQ(ListCodecNames(), "png, jpeg, hdr, exr, webp, tiff, ktx2");
    EXPECT_EQ(ListCodecNames(CodecUse::kRead), "png, jpeg, hdr, exr, webp, tiff, ktx2");
    EXPECT_EQ(ListCodecNames(CodecUse::kWritten), "png, jpeg, hdr, exr, webp, tiff");
    // WebP and TIFF are read at 8 bits beside the chain, so only these need the deep one.
    EXPECT_EQ(ListCodecNames(CodecUse::kDeepOnly), "hdr, exr, ktx2");
    EXPECT_EQ(ListCodecTitles(CodecUse::kRead),
              "PNG, JPEG, Radiance HDR, OpenEXR, WebP, TIFF or KTX2");
    EXPECT_EQ(ListCodecTitles(CodecUse::kDeepOnly), "Radiance HDR, OpenEXR or KTX2");
}

TEST(CodecRegistry, TheChainIsTheTablesEightBitDecodersInChainOrder) {
    // The loader chain exists only once InstallPixmapLoaders has built it.
    InstallPixmapLoaders();
    std::vector<const TImageCodec*> expected;
    for (const TImageCodec* codec : Codecs()) {
        if (codec->chain_order >= 0) expected.push_back(codec);
    }
    // stable_sort orders by chain_order and leaves table order in place among equal values.
    std::stable_sort(expected.begin(), expected.end(),
                     [](auto* a, auto* b) { return a->chain_order < b->chain_order; });
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(expected[0]->name, "jpeg");
    // The chain is walked through _succ from its head; each loader must be that codec's own
    // chain_loader, and the chain must end right after the last one.
    TPixmapLoader* loader = FirstPixmapLoader();
    for (const TImageCodec* codec : expected) {
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(loader, &codec->chain_loader()) << codec->name;
        loader = loader->_succ;
    }
    EXPECT_EQ(loader, nullptr);
}

// One seed of each format through its own codec: deep always, 8-bit where an
// 8-bit decoder keeps it; the others refuse 8 bits in words that name them.
TEST(CodecRegistry, ACodecDecodesAtTheDepthAskedFor) {
    struct {
        const char* file;
        // Zero means the 8-bit decode must refuse; otherwise it is the pixel format expected.
        int narrow_format;  // 0: not read at 8 bits
        int deep_bits;
        bool linear;
    } const cases[] = {
        {"png/rgba8.png", PIXEL_RGBA8888, 8, false},
        {"png/rgb16-trns.png", PIXEL_RGBA8888, 16, false},
        {"jpeg/grey.jpg", PIXEL_GREY8, 8, false},
        {"hdr/rle.hdr", 0, 32, true},
        {"exr/scanline-zip-rgba.exr", 0, 16, true},  // half channels
        {"exr/scanline-pxr24-float.exr", 0, 32, true},
        {"webp/lossless-alpha.webp", PIXEL_RGB888, 8, false},  // its alpha is opaque: none kept
        {"tiff/rgba16.tif", 0, 16, false},                     // deeper than 8 bits: deep only
        {"tiff/grey-packbits.tif", PIXEL_GREY8, 8, false},
        {"tiff/float-linear.tif", 0, 32, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = Read(std::filesystem::path(C2L_TEST_SEEDS_DIR) / c.file);
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        const TImageCodec* codec = FindCodecByContent(data, bytes.size());
        ASSERT_NE(codec, nullptr);

        TDeepImage deep;
        LoadFailure failure;
        // A deep decode always yields float RGBA, with the source's bit depth and linearity
        // recorded alongside.
        ASSERT_TRUE(DecodeImage(*codec, DecodeDepth::kDeep, data, bytes.size(), deep, failure))
            << failure.detail;
        ASSERT_NE(deep.pixels, nullptr);
        EXPECT_EQ(deep.pixels->format, PIXEL_RGBA_FLOAT);
        EXPECT_EQ(deep.bits, c.deep_bits);
        EXPECT_EQ(deep.linear, c.linear);

        TDeepImage narrow;
        const bool read =
            DecodeImage(*codec, DecodeDepth::kEightBit, data, bytes.size(), narrow, failure);
        EXPECT_EQ(read, c.narrow_format != 0);
        if (!read) {
            // A refusal at 8 bits is kUnsupported, and its detail must contain the codec's title.
            EXPECT_EQ(failure.kind, LoadFailure::kUnsupported);
            EXPECT_NE(failure.detail.find(codec->title), std::string::npos) << failure.detail;
            continue;
        }
        ASSERT_NE(narrow.pixels, nullptr);
        EXPECT_EQ(narrow.pixels->format, c.narrow_format);
        // An 8-bit decode must match the deep one in size and in whether alpha is kept.
        EXPECT_EQ(narrow.pixels->width, deep.pixels->width);
        EXPECT_EQ(narrow.pixels->height, deep.pixels->height);
        EXPECT_EQ(narrow.alpha, deep.alpha);
    }
}

}  // namespace
