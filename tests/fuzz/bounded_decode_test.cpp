// Hostile sources decode or are refused within bounded memory: compressed data
// that inflates to gigabytes (in IDAT or in ancillary chunks), headers that
// claim more than the data holds, malformed JPEG markers, and every truncation
// of small PNG and JPEG files. Each bomb is decoded in a child process whose
// peak memory is compared with what the bomb would need; image-data bombs go
// through both PNG decodes, the chain's 8-bit one and the converter's deep one.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/codec_registry.h"
#include "image/deep_loader.h"
#include "image/loader.h"
#include "image/stream.h"
#include "tests/fuzz/decode_check.h"
#include "tests/support/image_fixtures.h"

namespace {

constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kGiB = 1 << 30;

// Far below what any bomb here would take if decoded naively, far above what
// a bounded decode of these small images needs (sanitizer overhead included).
constexpr long kBoundedGrowthMiB = 192;

Bytes Text(const std::string& text, bool terminated = true) {
    Bytes bytes(text.begin(), text.end());
    if (terminated) bytes.push_back(0);
    return bytes;
}

// A 64 x 64 8-bit grey PNG, every pixel 0x55, with extra chunks before IDAT.
Bytes SmallGreyPng(const Bytes& ancillary = {}) {
    Bytes raw;
    for (int y = 0; y < 64; ++y) {
        raw.push_back(0);  // filter type None
        raw.insert(raw.end(), 64, 0x55);
    }
    uLongf size = compressBound(raw.size());
    Bytes stream(size);
    compress2(stream.data(), &size, raw.data(), raw.size(), 9);
    stream.resize(size);
    return Join(
        {kPngSignature, Ihdr(64, 64, 8, 0), ancillary, IdatChunks(stream), MakeChunk("IEND", {})});
}

struct Outcome {
    bool loaded = false;
    LoadFailure::Kind kind = LoadFailure::kNone;
    std::string broken_promise;
    std::string detail;   // the failure's reason
    long growth_mib = 0;  // the child's peak resident memory above the parent's
};

// The two decodes a source meets: the decoder chain's 8-bit pixmap (the window
// program, the converter's 8-bit pass) and the deep image the converter loads
// for 16 bits, alpha and the float outputs.
enum class Decode { kEightBit, kDeep };

PixmapRef DecodeFile(const std::string& path, Decode decode, LoadFailure& failure) {
    if (decode == Decode::kEightBit) {
        return LoadPixmapFromUrl(path, &failure);
    }
    TDeepImage image;
    LoadDeepImageFromUrl(path, image, failure);
    return image.pixels;
}

long ResidentMiB() {
    long pages_total = 0, pages_resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages_total, &pages_resident) != 2) pages_resident = 0;
        std::fclose(statm);
    }
    return pages_resident * sysconf(_SC_PAGESIZE) / static_cast<long>(kMiB);
}

// Decodes path in a child process and reports what it gave and its peak memory.
Outcome LoadInChild(const std::string& path, Decode decode = Decode::kEightBit) {
    int pipe_fds[2];
    EXPECT_EQ(pipe(pipe_fds), 0);
    const long parent_mib = ResidentMiB();
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        LoadFailure failure;
        PixmapRef pixmap = DecodeFile(path, decode, failure);
        std::string report = std::string(pixmap ? "1" : "0") +
                             static_cast<char>('0' + failure.kind) +
                             BrokenDecodePromise(pixmap, failure, true) + '\n' + failure.detail;
        if (write(pipe_fds[1], report.data(), report.size()) < 0) _exit(2);
        _exit(0);
    }
    close(pipe_fds[1]);
    std::string report;
    char buffer[256];
    ssize_t got;
    while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0) report.append(buffer, got);
    close(pipe_fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Outcome outcome;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the load crashed";
    if (report.size() >= 2) {
        outcome.loaded = report[0] == '1';
        outcome.kind = static_cast<LoadFailure::Kind>(report[1] - '0');
        const size_t end = std::min(report.find('\n'), report.size());
        outcome.broken_promise = report.substr(2, end - 2);
        outcome.detail = report.substr(std::min(end + 1, report.size()));
    }
    outcome.growth_mib = usage.ru_maxrss / 1024 - parent_mib;
    return outcome;
}

// A 16 x 16 flat JPEG (a few hundred bytes) whose frame header claims
// width x height: its data holds one row of blocks.
Bytes JpegClaiming(int width, int height, int components, bool progressive) {
    Bytes jpeg = EncodeJpeg(16, 16, components, components == 1 ? JCS_GRAYSCALE : JCS_RGB,
                            Bytes(16 * 16 * components, 100), 50, progressive);
    for (size_t at = 2; at + 9 < jpeg.size(); at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3])) {
        if (jpeg[at + 1] == 0xC0 || jpeg[at + 1] == 0xC2) {
            // Marker, length (2), precision, height (2), width (2).
            jpeg[at + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[at + 6] = static_cast<uint8_t>(height);
            jpeg[at + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[at + 8] = static_cast<uint8_t>(width);
            return jpeg;
        }
    }
    throw std::runtime_error("no frame header");
}

Bytes Seed(const std::string& name) {
    return ReadFile(std::string(C2L_FUZZ_DIR) + "/seeds/" + name);
}

class BoundedDecode : public ::testing::Test {
  protected:
    void SetUp() override { InstallPixmapLoaders(); }
    std::string Write(const Bytes& bytes) {
        WriteFile(dir_ / "cubemap1.png", bytes);
        return dir_ / "cubemap1.png";
    }
    ScratchDir dir_;
};

TEST_F(BoundedDecode, ImageDataInflatingFarPastTheImageIsRefused) {
    // A valid 64 x 64 grey header whose IDAT stream holds 4 GiB of zeros
    // (4 MB of file) where the image needs 4160 bytes: refused as soon as the
    // data goes on past the last row, not after inflating all of it.
    const Bytes png = Join({kPngSignature, Ihdr(64, 64, 8, 0),
                            IdatChunks(ZeroBomb(4 * kGiB / kMiB)), MakeChunk("IEND", {})});
    const Outcome outcome = LoadInChild(Write(png));
    EXPECT_FALSE(outcome.loaded);
    EXPECT_EQ(outcome.kind, LoadFailure::kDamaged);
    EXPECT_EQ(outcome.broken_promise, "");
    EXPECT_LT(outcome.growth_mib, kBoundedGrowthMiB);
    LoadFailure failure;
    EXPECT_EQ(LoadPixmapFromUrl(dir_ / "cubemap1.png", &failure), nullptr);
    EXPECT_EQ(DescribeLoadFailure("cubemap1.png", failure),
              "cubemap1.png: damaged PNG data (compressed image data goes on far past the last "
              "row)");

    // The same image with its stream ending where the rows end loads.
    const Bytes exact = Join({kPngSignature, Ihdr(64, 64, 8, 0), IdatChunks([] {
                                  Bytes raw(64 * 65, 0);
                                  uLongf size = compressBound(raw.size());
                                  Bytes stream(size);
                                  compress2(stream.data(), &size, raw.data(), raw.size(), 9);
                                  stream.resize(size);
                                  return stream;
                              }()),
                              MakeChunk("IEND", {})});
    PixmapRef pixmap = LoadPixmapFromUrl(Write(exact));
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(ReadPixel(*pixmap, 63, 63), 0xFF000000u);
}

// A real encoder's file of width x height noise (it barely compresses), so the
// last row's compressed bytes are as many as its 16-bit samples.
Bytes NoisePng(int width, int height, int colour_type, int bit_depth, bool interlaced = false) {
    const int channels = colour_type == PNG_COLOR_TYPE_RGB_ALPHA    ? 4
                         : colour_type == PNG_COLOR_TYPE_RGB        ? 3
                         : colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                    : 1;
    PngImage image;
    image.width = width;
    image.height = height;
    image.colour_type = colour_type;
    image.bit_depth = bit_depth;
    image.interlaced = interlaced;
    uint32_t state = 12345;
    for (int y = 0; y < height; ++y) {
        Bytes row(static_cast<size_t>(width) * channels * bit_depth / 8);
        for (uint8_t& byte : row) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(state >> 24);
        }
        image.rows.push_back(row);
    }
    return EncodePng(image);
}

// The png with bytes more after the end of its zlib stream: inside its last
// IDAT chunk, or in an IDAT chunk of their own.
Bytes WithPadding(Bytes png, size_t bytes, bool own_chunk) {
    const std::vector<Chunk> chunks = ParseChunks(png);
    const Chunk* last = nullptr;
    for (const Chunk& chunk : chunks) {
        if (chunk.type == "IDAT") last = &chunk;
    }
    const Bytes padding(bytes, 0x5A);
    if (own_chunk) {
        const Bytes chunk = MakeChunk("IDAT", padding);
        png.insert(png.begin() + static_cast<long>(last->offset + 12 + last->length), chunk.begin(),
                   chunk.end());
        return png;
    }
    png.insert(png.begin() + static_cast<long>(last->data + last->length), padding.begin(),
               padding.end());
    Chunk grown = *last;
    grown.length += static_cast<uint32_t>(bytes);
    PutBigEndian32(&png[grown.offset], grown.length);
    FixCrc(png, grown);
    return png;
}

// A 64 x 64 grey file whose stream holds extra bytes more zeros than the rows.
Bytes WithExtraImageData(size_t extra) {
    Bytes raw(64 * 65 + extra, 0);
    uLongf size = compressBound(raw.size());
    Bytes stream(size);
    compress2(stream.data(), &size, raw.data(), raw.size(), 9);
    stream.resize(size);
    return Join({kPngSignature, Ihdr(64, 64, 8, 0), IdatChunks(stream), MakeChunk("IEND", {})});
}

// Each file through the 8-bit decode and the deep one: the real ones load, the
// bombs are refused by the guard on the inflating past the last row.
TEST_F(BoundedDecode, ImageDataGuardLoadsRealFilesAndRefusesBombs) {
    struct Case {
        const char* what;
        std::function<Bytes()> make;
        bool loads;
    } const cases[] = {
        // Files libpng decodes: the guard counts only the inflating past the
        // last row, whatever the row size or the bytes after the stream.
        {"16-bit RGBA, 8192 wide, noise to the last row",
         [] { return NoisePng(8192, 3, PNG_COLOR_TYPE_RGB_ALPHA, 16); }, true},
        {"16-bit RGB, 12000 wide", [] { return NoisePng(12000, 2, PNG_COLOR_TYPE_RGB, 16); }, true},
        {"16-bit grey + alpha, 16384 wide",
         [] { return NoisePng(16384, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 16); }, true},
        {"16-bit RGBA, interlaced",
         [] { return NoisePng(4096, 9, PNG_COLOR_TYPE_RGB_ALPHA, 16, true); }, true},
        {"8 KiB of padding after the stream in the last IDAT",
         [] { return WithPadding(NoisePng(300, 200, PNG_COLOR_TYPE_RGB, 8), 8 << 10, false); },
         true},
        {"4 MiB of padding after the stream in the last IDAT",
         [] { return WithPadding(NoisePng(300, 200, PNG_COLOR_TYPE_RGB, 8), 4 << 20, false); },
         true},
        {"4 MiB of padding in an IDAT of its own",
         [] { return WithPadding(NoisePng(300, 200, PNG_COLOR_TYPE_RGB, 8), 4 << 20, true); },
         true},
        {"a stream holding 1 MiB of data more than the rows",
         [] { return WithExtraImageData(1 << 20); }, true},
        // Bombs: 4 GiB of zeros where the image needs a few kilobytes. The deep
        // decode asks for other rows (16 bits kept, every pixel RGBA), the
        // same guard refuses them.
        {"16-bit RGBA rows, then 4 GiB more",
         [] {
             return Join({kPngSignature, Ihdr(64, 64, 16, 6), IdatChunks(ZeroBomb(4096)),
                          MakeChunk("IEND", {})});
         },
         false},
        {"interlaced rows, then 4 GiB more",
         [] {
             return Join({kPngSignature, Ihdr(64, 64, 8, 0, 1), IdatChunks(ZeroBomb(4096)),
                          MakeChunk("IEND", {})});
         },
         false},
        {"16-bit RGBA interlaced rows, then 4 GiB more",
         [] {
             return Join({kPngSignature, Ihdr(64, 64, 16, 6, 1), IdatChunks(ZeroBomb(4096)),
                          MakeChunk("IEND", {})});
         },
         false},
        {"4 GiB more in IDAT chunks of 1000 bytes",
         [] {
             return Join({kPngSignature, Ihdr(64, 64, 8, 0), IdatChunks(ZeroBomb(4096), 1000),
                          MakeChunk("IEND", {})});
         },
         false},
        {"4 GiB more in one IDAT chunk",
         [] {
             return Join({kPngSignature, Ihdr(64, 64, 8, 0), IdatChunks(ZeroBomb(4096), 64 * kMiB),
                          MakeChunk("IEND", {})});
         },
         false},
    };
    for (const Case& c : cases) {
        const std::string path = Write(c.make());
        for (const Decode decode : {Decode::kEightBit, Decode::kDeep}) {
            SCOPED_TRACE(std::string(c.what) + (decode == Decode::kDeep ? ", deep" : ", 8-bit"));
            const Outcome outcome = LoadInChild(path, decode);
            EXPECT_EQ(outcome.loaded, c.loads) << outcome.detail;
            EXPECT_EQ(outcome.broken_promise, "");
            EXPECT_LT(outcome.growth_mib, kBoundedGrowthMiB);
            if (!c.loads) {
                EXPECT_EQ(outcome.detail,
                          "damaged PNG data (compressed image data goes on far past the last row)");
            }
        }
    }
}

TEST_F(BoundedDecode, AncillaryChunksInflatingToGigabytesAreSkipped) {
    // Text and colour-profile chunks do not change the pixels: each of these
    // would inflate to 2 GiB, and the image behind them still loads.
    const Bytes bomb = ZeroBomb(2 * kGiB / kMiB);
    struct Case {
        const char* type;
        Bytes head;  // the chunk's fields before the compressed stream
    } const cases[] = {
        {"zTXt", Join({Text("Comment"), {0}})},
        {"iTXt", Join({Text("Comment"), {1, 0}, Text("en"), Text("")})},
        {"iCCP", Join({Text("profile"), {0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const Outcome outcome =
            LoadInChild(Write(SmallGreyPng(MakeChunk(c.type, Join({c.head, bomb})))));
        EXPECT_TRUE(outcome.loaded);
        EXPECT_EQ(outcome.broken_promise, "");
        EXPECT_LT(outcome.growth_mib, kBoundedGrowthMiB);
    }
    PixmapRef pixmap = LoadPixmapFromUrl(dir_ / "cubemap1.png");
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(ReadPixel(*pixmap, 10, 10), 0xFF555555u);
}

TEST_F(BoundedDecode, ClaimedSizesBeyondTheDataAreRefusedBeforeAllocating) {
    // Headers whose image the tiny file cannot hold, the largest ones the
    // limits let through among them: each refused before its pixmap is made.
    struct Case {
        const char* what;
        Bytes bytes;
        std::string reason;
    } const cases[] = {
        {"60000 x 60000 RGB, over the byte limit",
         Join({kPngSignature, Ihdr(60000, 60000, 8, 2), IdatChunks(ZeroBomb(1)),
               MakeChunk("IEND", {})}),
         "image too large (60000 x 60000; the limit is 65536 pixels a side and " +
             std::to_string(MaxImageBytes() >> 20) + " MiB of pixels)"},
        {"16384 x 16384 RGBA, 1 GiB, within the limit on any machine",
         Join({kPngSignature, Ihdr(16384, 16384, 8, 6), IdatChunks(ZeroBomb(1)),
               MakeChunk("IEND", {})}),
         "damaged PNG data (the file is too short for a 16384 x 16384 image)"},
        {"65536 x 16384 grey, both at the limits",
         Join({kPngSignature, Ihdr(65536, 16384, 8, 0), IdatChunks(ZeroBomb(1))}),
         "damaged PNG data (the file is too short for a 65536 x 16384 image)"},
        {"a chunk claiming 2 GiB of data that is not there",
         Join({kPngSignature, Ihdr(64, 64, 8, 0),
               [] {
                   Bytes chunk = MakeChunk("zTXt", Text("Comment"));
                   PutBigEndian32(chunk.data(), 0x7FFFFFFF);
                   return chunk;
               }()}),
         "damaged PNG data (the file ends early)"},
        // Found by the fuzzer: a progressive frame of 25368 x 10335 without
        // quantisation tables, whose first scan is not a DC scan either:
        // refused from its scan header, before the 786 MB pixmap is made.
        {"progressive JPEG header without its tables",
         Seed("../regressions/load_file-progressive-header-without-tables.jpg"),
         "damaged JPEG data (the first scan of a progressive image is not a DC scan)"},
        // A few hundred bytes of JPEG claiming a picture of gigabytes: the
        // data holds one row of blocks, far under the share of rows a file
        // must hold, so it is refused before decoding starts.
        {"baseline JPEG of 40000 x 30000 over one row of blocks",
         JpegClaiming(40000, 30000, 3, false),
         "damaged JPEG data (the file holds data for at most 16 of its 30000 rows)"},
        {"grey baseline JPEG of 65500 x 49125, within the byte limit",
         JpegClaiming(65500, 49125, 1, false),
         "damaged JPEG data (the file holds data for at most 8 of its 49125 rows)"},
        {"progressive JPEG of 40000 x 30000", JpegClaiming(40000, 30000, 3, true),
         "damaged JPEG data (the file holds data for at most 16 of its 30000 rows)"},
        // Found by the fuzzer: an arithmetic coder's data sets no bound before
        // the decode, so this one is refused once its data has run out, before
        // the 1.9 GB of rows past it are filled in.
        {"arithmetic JPEG of 65476 x 9996 over a few bytes",
         Seed("../regressions/jpeg_decoder-arithmetic-65476x9996-over-a-few-bytes.jpg"),
         "damaged JPEG data (the file holds data for at most 0 of its 9996 rows)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = LoadInChild(Write(c.bytes));
        EXPECT_FALSE(outcome.loaded);
        EXPECT_EQ(outcome.broken_promise, "");
        EXPECT_LT(outcome.growth_mib, kBoundedGrowthMiB);
        LoadFailure failure;
        EXPECT_EQ(LoadPixmapFromUrl(dir_ / "cubemap1.png", &failure), nullptr);
        EXPECT_EQ(failure.detail, c.reason);
        // The same bytes arriving through a pipe (held in memory) are refused alike.
        TMemoryStream memory(std::string(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(LoadPixmapFromStream(memory, &failure), nullptr);
        EXPECT_EQ(failure.detail, c.reason);
    }
    // Data compressed about as far as deflate goes is still decoded: 64 MiB of
    // zero rows from 66 KB of file.
    const Outcome whole = LoadInChild(
        Write(Join({kPngSignature, Ihdr(4096, 4096, 8, 6),
                    IdatChunks(ZeroBomb(4096LL * 16385 / kMiB + 1)), MakeChunk("IEND", {})})));
    EXPECT_TRUE(whole.loaded);
    EXPECT_EQ(whole.broken_promise, "");
}

// Offset of the first JPEG segment with this marker (at its 0xFF).
size_t Segment(const Bytes& jpeg, uint8_t marker) {
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        if (jpeg[at + 1] == marker) return at;
        at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
    }
    throw std::runtime_error("no such segment");
}

enum class Expect { kRefused, kFullSize, kEither };

TEST_F(BoundedDecode, MalformedJpegMarkersAreRefusedOrDecodedWhole) {
    const Bytes seed = Seed("jpeg/rgb-420.jpg");
    const Bytes restart_seed = Seed("jpeg/rgb-restart.jpg");
    using Edit = std::function<void(Bytes&)>;
    // Offsets inside a segment: 0xFF, marker, length (2), then the fields.
    auto at = [](uint8_t marker, size_t offset, uint8_t value) -> Edit {
        return [=](Bytes& j) { j[Segment(j, marker) + offset] = value; };
    };
    struct Case {
        const char* what;
        Edit edit;
        Expect expect;
        LoadFailure::Kind kind;  // when refused
    } const cases[] = {
        {"frame with no components", at(0xC0, 9, 0), Expect::kRefused, LoadFailure::kDamaged},
        {"frame with 200 components", at(0xC0, 9, 200), Expect::kRefused, LoadFailure::kDamaged},
        {"frame length shorter than its fields", at(0xC0, 3, 2), Expect::kRefused,
         LoadFailure::kDamaged},
        {"12-bit samples", at(0xC0, 4, 12), Expect::kRefused, LoadFailure::kUnsupported},
        {"sampling factor 0", at(0xC0, 11, 0x00), Expect::kRefused, LoadFailure::kDamaged},
        {"sampling factor 15", at(0xC0, 11, 0xFF), Expect::kRefused, LoadFailure::kDamaged},
        {"quantisation table number 7", at(0xDB, 4, 0x07), Expect::kRefused, LoadFailure::kDamaged},
        {"Huffman table counts beyond 256 codes",
         [](Bytes& j) {
             const size_t dht = Segment(j, 0xC4);
             for (size_t i = 0; i < 16; ++i) j[dht + 5 + i] = 0xFF;
         },
         Expect::kRefused, LoadFailure::kDamaged},
        {"Huffman table class 2", at(0xC4, 4, 0x20), Expect::kRefused, LoadFailure::kDamaged},
        {"scan naming a component the frame lacks", at(0xDA, 5, 99), Expect::kRefused,
         LoadFailure::kDamaged},
        {"scan of no components", at(0xDA, 4, 0), Expect::kRefused, LoadFailure::kDamaged},
        // The decoder skips the stray bytes to the next marker.
        {"segment length 0", at(0xE0, 3, 0), Expect::kFullSize, LoadFailure::kNone},
        {"segment running past the end of the file",
         [](Bytes& j) {
             const size_t app = Segment(j, 0xE0);
             j[app + 2] = 0xFF;
             j[app + 3] = 0xFF;
         },
         Expect::kRefused, LoadFailure::kDamaged},
        {"second start-of-image marker",
         [](Bytes& j) {
             j.insert(j.begin() + 2, {0xFF, 0xD8});
         },
         Expect::kRefused, LoadFailure::kDamaged},
        {"end of image right after the start",
         [](Bytes& j) {
             j.resize(2), j.insert(j.end(), {0xFF, 0xD9});
         },
         Expect::kRefused, LoadFailure::kDamaged},
        {"100000 fill bytes before the frame",
         [](Bytes& j) { j.insert(j.begin() + Segment(j, 0xC0), 100000, 0xFF); }, Expect::kFullSize,
         LoadFailure::kNone},
        {"frame claiming 65535 x 65535, beyond the decoder's own limit",
         [](Bytes& j) {
             const size_t sof = Segment(j, 0xC0);
             for (size_t i = 5; i < 9; ++i) j[sof + i] = 0xFF;
         },
         Expect::kRefused, LoadFailure::kTooLarge},
        {"frame claiming height 0 (a DNL marker would be needed)",
         [](Bytes& j) {
             const size_t sof = Segment(j, 0xC0);
             j[sof + 5] = j[sof + 6] = 0;
         },
         Expect::kRefused, LoadFailure::kDamaged},
        {"frame header cut inside the component list",
         [](Bytes& j) { j.resize(Segment(j, 0xC0) + 12); }, Expect::kRefused,
         LoadFailure::kDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes jpeg = seed;
        c.edit(jpeg);
        LoadFailure failure;
        PixmapRef pixmap = LoadPixmapFromUrl(Write(jpeg), &failure);
        EXPECT_EQ(BrokenDecodePromise(pixmap, failure, true), "");
        if (c.expect == Expect::kRefused) {
            EXPECT_EQ(pixmap, nullptr);
            EXPECT_EQ(failure.kind, c.kind) << failure.detail;
        } else {
            ASSERT_NE(pixmap, nullptr) << failure.detail;
            EXPECT_EQ(pixmap->width, 24);
            EXPECT_EQ(pixmap->height, 18);
        }
    }
    // Restart markers out of order: the decoder resynchronises and the image
    // comes out whole.
    Bytes scrambled = restart_seed;
    for (size_t i = Segment(scrambled, 0xDA); i + 1 < scrambled.size(); ++i) {
        if (scrambled[i] == 0xFF && scrambled[i + 1] >= 0xD0 && scrambled[i + 1] <= 0xD7) {
            scrambled[i + 1] = static_cast<uint8_t>(0xD0 + (scrambled[i + 1] - 0xD0 + 3) % 8);
        }
    }
    PixmapRef pixmap = LoadPixmapFromUrl(Write(scrambled));
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->width, 24);
    EXPECT_EQ(pixmap->height, 18);
}

// Every prefix of every seed file: a PNG cut anywhere is refused (it has no
// IEND); a JPEG cut anywhere is refused or comes out at its full size (a cut
// inside scan data gives the whole image; one inside a table between the scans
// of a progressive file is refused, as the table is then damaged).
TEST_F(BoundedDecode, EveryTruncationOfTheSeedsIsRefusedOrDecodedWhole) {
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(C2L_FUZZ_DIR) + "/seeds")) {
        if (!entry.is_regular_file()) continue;
        // Radiance, OpenEXR, WebP, TIFF and KTX2 seeds are the converter's deep
        // chain's, checked below and by their own fuzz targets, yuv4mpeg2 ones
        // the stream reader's; this chain does not read them.
        const std::string extension = entry.path().extension().string();
        if (extension == ".hdr" || extension == ".exr" || extension == ".webp" ||
            extension == ".tif" || extension == ".y4m" || extension == ".ktx2") {
            continue;
        }
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const Bytes whole = ReadFile(entry.path().string());
        const bool png = entry.path().extension() == ".png";
        LoadFailure failure;
        PixmapRef full = LoadPixmapFromUrl(entry.path().string(), &failure);
        if (name == "cmyk.jpg") {
            EXPECT_EQ(failure.kind, LoadFailure::kUnsupported);
            continue;
        }
        ASSERT_NE(full, nullptr) << failure.detail;
        size_t first_whole = whole.size();
        for (size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE(length);
            PixmapRef pixmap =
                LoadPixmapFromUrl(Write(Bytes(whole.begin(), whole.begin() + length)), &failure);
            ASSERT_EQ(BrokenDecodePromise(pixmap, failure, true), "");
            if (png) {
                ASSERT_EQ(pixmap, nullptr);
                ASSERT_TRUE(failure.kind == LoadFailure::kDamaged ||
                            failure.kind == LoadFailure::kUnrecognised)
                    << failure.detail;
            } else if (pixmap != nullptr) {
                ASSERT_EQ(pixmap->width, full->width);
                ASSERT_EQ(pixmap->height, full->height);
                ASSERT_EQ(pixmap->format, full->format);
                first_whole = std::min(first_whole, length);
            }
        }
        if (!png) {
            EXPECT_LT(first_whole, whole.size() - 2) << "no cut inside the scan data decoded";
        }
    }
}

// Every prefix of every WebP and TIFF seed through its deep decoder: refused
// with a reason, or decoded at its full size (libtiff reads a cut strip as
// far as it goes), never more.
TEST_F(BoundedDecode, EveryTruncationOfTheWebpAndTiffSeedsIsRefusedOrDecodedWhole) {
    for (const char* folder : {"webp", "tiff"}) {
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(C2L_FUZZ_DIR) + "/seeds/" + folder)) {
            SCOPED_TRACE(entry.path().filename().string());
            const Bytes whole = ReadFile(entry.path().string());
            const TImageCodec* codec = FindCodecByContent(whole.data(), whole.size());
            ASSERT_NE(codec, nullptr);
            TDeepImage full;
            LoadFailure failure;
            ASSERT_TRUE(
                DecodeImage(*codec, DecodeDepth::kDeep, whole.data(), whole.size(), full, failure))
                << failure.detail;
            for (size_t length = 0; length < whole.size(); ++length) {
                SCOPED_TRACE(length);
                for (const DecodeDepth depth : {DecodeDepth::kEightBit, DecodeDepth::kDeep}) {
                    TDeepImage cut;
                    const bool decoded =
                        DecodeImage(*codec, depth, whole.data(), length, cut, failure);
                    ASSERT_EQ(BrokenDecodePromise(decoded ? cut.pixels : nullptr, failure, true),
                              "");
                    if (decoded) {
                        ASSERT_EQ(cut.pixels->width, full.pixels->width);
                        ASSERT_EQ(cut.pixels->height, full.pixels->height);
                    }
                }
            }
        }
    }
}

// The WebP and TIFF inputs their fuzz targets once stopped on, through their
// 8-bit and deep decoders: refused with a one-line reason, or decoded.
TEST_F(BoundedDecode, WebpAndTiffRegressionsKeepTheDecodePromises) {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(C2L_FUZZ_DIR) + "/regressions")) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".webp" && extension != ".tif") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const Bytes bytes = ReadFile(entry.path().string());
        const TImageCodec* codec = FindCodecByContent(bytes.data(), bytes.size());
        ASSERT_NE(codec, nullptr);
        for (const DecodeDepth depth : {DecodeDepth::kEightBit, DecodeDepth::kDeep}) {
            TDeepImage image;
            LoadFailure failure;
            const bool decoded =
                DecodeImage(*codec, depth, bytes.data(), bytes.size(), image, failure);
            EXPECT_EQ(BrokenDecodePromise(decoded ? image.pixels : nullptr, failure, true), "");
        }
    }
}

}  // namespace
