// Replays every input the fuzz targets ever stopped on (tests/fuzz/regressions)
// and the committed seeds through the whole loading path and through each
// decoder alone (the deep PNG decode among them): each must decode or be
// refused, keeping the decode promises; the converter's deep-chain files
// (Radiance, OpenEXR, WebP, TIFF) through their own codec at both depths; and
// every one of them, in any format, through the reading of its GPano XMP,
// keeping that reading's promises. Built for Windows too, where Wine runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/error.h"
#include "image/codec_registry.h"
#include "image/deep_png.h"
#include "image/jpeg_loader.h"
#include "image/png_loader.h"
#include "image/stream.h"
#include "tests/fuzz/decode_check.h"
#include "tests/fuzz/xmp_check.h"

namespace {

namespace fs = std::filesystem;

// The files under folder; with decoded_here only those the loaders tested
// here read (Radiance, OpenEXR, WebP, TIFF and KTX2 files belong to the
// converter's deep chain, which their own fuzz targets and tests cover).
std::vector<fs::path> FilesIn(const fs::path& folder, bool decoded_here = true) {
    std::vector<fs::path> files;
    if (fs::is_directory(folder)) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const fs::path extension = entry.path().extension();
            if (entry.is_regular_file() && entry.path().filename() != "README.md" &&
                (!decoded_here ||
                 (extension != ".hdr" && extension != ".exr" && extension != ".webp" &&
                  extension != ".tif" && extension != ".y4m" && extension != ".ktx2"))) {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One decoder over the bytes in memory, as the fuzz targets call it.
std::string DecodeAlone(TPixmapLoader& decoder, const std::vector<uint8_t>& bytes) {
    TMemoryStream stream(std::string(bytes.begin(), bytes.end()));
    LoadFailure failure;
    PixmapRef pixmap;
    try {
        pixmap = decoder.LoadPixmap(stream, failure);
    } catch (const TStreamError&) {
    } catch (const TAllocationError&) {
    }
    return BrokenDecodePromise(pixmap, failure, false);
}

// The converter's deep PNG decode over the bytes.
std::string DecodeDeepAlone(const std::vector<uint8_t>& bytes) {
    TDeepImage image;
    LoadFailure failure;
    DecodeDeepPng(bytes.data(), bytes.size(), image, failure);
    return BrokenDecodePromise(image.pixels, failure, false);
}

void ReplayEach(const std::vector<fs::path>& files) {
    InstallPixmapLoaders();
    TPixmapLoaderPNG png_decoder;
    TPixmapLoaderJPG jpeg_decoder;
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        const std::vector<uint8_t> bytes = ReadAll(path);
        LoadFailure failure;
        PixmapRef pixmap = LoadPixmapFromUrl(path.string(), &failure);
        EXPECT_EQ(BrokenDecodePromise(pixmap, failure, true), "");
        EXPECT_EQ(DecodeAlone(png_decoder, bytes), "");
        EXPECT_EQ(DecodeAlone(jpeg_decoder, bytes), "");
        EXPECT_EQ(DecodeDeepAlone(bytes), "");
    }
}

TEST(FuzzRegressions, EveryFoundInputIsDecodedOrRefusedCleanly) {
    const std::vector<fs::path> files = FilesIn(fs::path(C2L_FUZZ_DIR) / "regressions");
    ASSERT_FALSE(files.empty()) << "no regression inputs under " << C2L_FUZZ_DIR;
    ReplayEach(files);
}

TEST(FuzzRegressions, EverySeedLoadsExceptTheCmykOne) {
    const std::vector<fs::path> files = FilesIn(fs::path(C2L_FUZZ_DIR) / "seeds");
    ASSERT_FALSE(files.empty());
    ReplayEach(files);
    InstallPixmapLoaders();
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        LoadFailure failure;
        const bool loaded = LoadPixmapFromUrl(path.string(), &failure) != nullptr;
        EXPECT_EQ(loaded, path.filename() != "cmyk.jpg") << failure.detail;
        if (path.extension() == ".png") {
            const std::vector<uint8_t> bytes = ReadAll(path);
            TDeepImage image;
            EXPECT_TRUE(DecodeDeepPng(bytes.data(), bytes.size(), image, failure))
                << failure.detail;
        }
    }
}

// The files the loaders above leave to the deep chain, each through the codec
// its bytes name, as the fuzz targets decode them: at full depth and at 8 bits.
TEST(FuzzRegressions, EveryDeepChainFileIsDecodedOrRefusedByItsCodec) {
    size_t replayed = 0;
    for (const char* folder : {"regressions", "seeds"}) {
        for (const fs::path& path : FilesIn(fs::path(C2L_FUZZ_DIR) / folder, false)) {
            const std::vector<uint8_t> bytes = ReadAll(path);
            const TImageCodec* codec = FindCodecByContent(bytes.data(), bytes.size());
            if (codec == nullptr || codec->chain_loader != nullptr) {
                continue;
            }
            SCOPED_TRACE(path.string());
            ++replayed;
            for (const DecodeDepth depth : {DecodeDepth::kDeep, DecodeDepth::kEightBit}) {
                TDeepImage image;
                LoadFailure failure;
                bool decoded = false;
                try {
                    decoded =
                        DecodeImage(*codec, depth, bytes.data(), bytes.size(), image, failure);
                } catch (const TAllocationError&) {
                    continue;
                }
                EXPECT_EQ(BrokenDecodePromise(decoded ? image.pixels : nullptr, failure,
                                              depth == DecodeDepth::kDeep),
                          "");
            }
        }
    }
    EXPECT_GT(replayed, 10u);
}

// The crops whose top row wrapped an int (in each format's place for XMP)
// among them: read, checked and set aside, never placed.
TEST(FuzzRegressions, EveryFilesGPanoIsReadWithinItsPromises) {
    for (const char* folder : {"regressions", "seeds"}) {
        const std::vector<fs::path> files = FilesIn(fs::path(C2L_FUZZ_DIR) / folder, false);
        ASSERT_FALSE(files.empty());
        for (const fs::path& path : files) {
            SCOPED_TRACE(path.string());
            const std::vector<uint8_t> bytes = ReadAll(path);
            EXPECT_EQ(BrokenGPanoPromise(bytes.data(), bytes.size()), "");
        }
    }
}

}  // namespace
