// The KTX2 reader: what our writer makes comes back texel for texel in every
// texel format (cubes and a plain texture, every level, the key/values), a
// file written by another writer (npm's ktx-parse) too, and each damaged or
// unread kind of file is refused with its reason.
#include "image/ktx2_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/ktx2_writer.h"
#include "tests/support/required_parts.h"

namespace {

// Builds a mip chain of sizes 8, 4, 2 and 1 whose texels carry labels, so a texel read from the
// wrong level, face or place shows: channel 0 is the level's size, channel 1 is 0.25 times t
// modulo 64, channel 2 is 0.5 plus t divided by 64, alpha 1; with 6 faces, texel 130 of level 8 is
// (8, 0.5, 2.5, 1).
TCubeMipChain LabelledChain(int faces) {
    TCubeMipChain chain;
    chain.faces = faces;
    // Halving 1 gives 0, which ends the loop after four levels.
    for (int s = 8; s >= 1; s /= 2) {
        TCubeMipLevel level;
        level.face_size = s;
        // Four floats for each texel of each face.
        level.texels.resize(static_cast<size_t>(faces) * s * s * 4);
        for (size_t t = 0; t < level.texels.size() / 4; ++t) {
            level.texels[4 * t] = static_cast<float>(s);
            level.texels[4 * t + 1] = 0.25f * static_cast<float>(t % 64);
            level.texels[4 * t + 2] = 0.5f + static_cast<float>(t / 64);
            level.texels[4 * t + 3] = 1.0f;
        }
        chain.levels.push_back(std::move(level));
    }
    return chain;
}

// Hands the string's bytes to DecodeKtx2 as an unsigned buffer.
bool Decode(const std::string& bytes, Ktx2Texture& texture, LoadFailure& failure) {
    return DecodeKtx2(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), texture,
                      failure);
}

// What the writer meant, as the format holds it.
void ExpectSameChain(const TCubeMipChain& read, const TCubeMipChain& meant,
                     const GpuTexelFormatRow& row) {
    ASSERT_EQ(read.faces, meant.faces);
    ASSERT_EQ(read.levels.size(), meant.levels.size());
    for (size_t k = 0; k < meant.levels.size(); ++k) {
        ASSERT_EQ(read.levels[k].face_size, meant.levels[k].face_size);
        ASSERT_EQ(read.levels[k].texels.size(), meant.levels[k].texels.size());
        for (size_t t = 0; t < meant.levels[k].texels.size() / 4; ++t) {
            // Packing what was meant and unpacking it gives what the format can hold, so a format
            // narrower than 32-bit float is compared exactly against its own rounding rather than
            // against the float written; 16 bytes fit four 32-bit channels.
            uint8_t packed[16];
            float held[4];
            row.pack(&meant.levels[k].texels[4 * t], packed);
            row.unpack(packed, held);
            for (int c = 0; c < 4; ++c) {
                ASSERT_EQ(read.levels[k].texels[4 * t + c], held[c])
                    << row.name << " level " << k << " texel " << t << " channel " << c;
            }
        }
    }
}

// Every texel format, each as a cube (6 faces) and as a plain texture (1 face), and the caller's
// key/value kept beside the writer's own.
TEST(Ktx2Reader, ReadsBackWhatWeWriteInEveryFormat) {
    for (const GpuTexelFormatRow& row : GpuTexelFormatRows()) {
        for (const int faces : {6, 1}) {
            const TCubeMipChain chain = LabelledChain(faces);
            Ktx2Texture texture;
            LoadFailure failure;
            ASSERT_TRUE(Decode(EncodeKtx2Cube(chain, row.format, {{"cube2latlon.note", "a b"}}),
                               texture, failure))
                << row.name << ": " << failure.detail;
            // The reader reports its format as the row of the shared table, so the addresses
            // match.
            EXPECT_EQ(texture.format, &row);
            ExpectSameChain(texture.chain, chain, row);
            // The writer's orientation and writer entries come first, then the caller's.
            const KtxKeyValues meant = {{"KTXorientation", "rd"},
                                        {"KTXwriter", "cube2latlon"},
                                        {"cube2latlon.note", "a b"}};
            EXPECT_EQ(texture.key_values, meant);
        }
    }
}

// The top level as a source image: six faces side by side, the c6x1 layout.
TEST(Ktx2Reader, TopLevelIsTheSixFacesSideBySide) {
    // Written as rgba32f, so the top level's floats come back unchanged.
    const TCubeMipChain chain = LabelledChain(6);
    const std::string bytes = EncodeKtx2Cube(chain, GpuTexelFormat::kRgba32f, {});
    TDeepImage image;
    LoadFailure failure;
    ASSERT_TRUE(DecodeKtx2Image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image,
                                failure))
        << failure.detail;
    // Six 8-texel faces side by side make 48 x 8.
    ASSERT_EQ(image.pixels->width, 48);
    ASSERT_EQ(image.pixels->height, 8);
    EXPECT_TRUE(image.linear);
    for (int face = 0; face < 6; ++face) {
        // A corner, the far corner of the top row and an inner texel of each face, found at face *
        // 8 + u in the wide image.
        for (const auto& [u, v] : {std::pair{0, 0}, {7, 0}, {3, 7}}) {
            const float* pixel = FloatPixel(*image.pixels, face * 8 + u, v);
            const float* texel = chain.levels[0].Texel(face, u, v);
            EXPECT_EQ(std::vector<float>(pixel, pixel + 4), std::vector<float>(texel, texel + 4))
                << face << " " << u << " " << v;
        }
    }
}

// Writes a 32-bit value little-endian at a byte offset, the byte order KTX2 header and index
// fields use.
void PutWord(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// One damage: change edits a copy of a good file, kind is the failure expected, and words must
// appear in the failure's detail.
struct Damage {
    const char* what;
    std::function<void(std::string&)> change;
    LoadFailure::Kind kind;
    const char* words;
};

// The good file is a 6-face rgba16f cube of size 8 with four levels; 8 halves only to 4, 2 and 1,
// so five levels cannot fit, and level 0 holds 6 faces x 64 texels x 4 channels x 2 bytes = 3072
// bytes.
TEST(Ktx2Reader, RefusesEachDamageWithItsReason) {
    const std::string good = EncodeKtx2Cube(LabelledChain(6), GpuTexelFormat::kRgba16f, {});
    const Damage damages[] = {
        {"cut in the header", [](std::string& b) { b.resize(40); }, LoadFailure::kDamaged,
         "the header is cut short"},
        {"an 8-bit format", [](std::string& b) { PutWord(b, 12, 37); }, LoadFailure::kUnsupported,
         "Vulkan format 37 is not read (we read rgba16f"},
        {"typeSize wrong", [](std::string& b) { PutWord(b, 16, 4); }, LoadFailure::kDamaged,
         "typeSize 4"},
        {"not square", [](std::string& b) { PutWord(b, 24, 4); }, LoadFailure::kUnsupported,
         "only square levels"},
        {"an array", [](std::string& b) { PutWord(b, 32, 2); }, LoadFailure::kUnsupported,
         "array layers"},
        {"five faces", [](std::string& b) { PutWord(b, 36, 5); }, LoadFailure::kDamaged, "5 faces"},
        {"more levels than halvings", [](std::string& b) { PutWord(b, 40, 5); },
         LoadFailure::kDamaged, "5 levels for a size of 8"},
        {"supercompressed", [](std::string& b) { PutWord(b, 44, 2); }, LoadFailure::kUnsupported,
         "supercompressed (scheme 2)"},
        {"key/values past the end", [](std::string& b) { PutWord(b, 60, 1u << 30); },
         LoadFailure::kDamaged, "key/values run past"},
        {"a key/value entry too long",
         [](std::string& b) { PutWord(b, b[56] + (b[57] << 8), 1000); }, LoadFailure::kDamaged,
         "entry runs past its block"},
        {"a level of the wrong length", [](std::string& b) { PutWord(b, 80 + 8, 12); },
         LoadFailure::kDamaged, "level 0 holds 12 bytes, where 3072 are meant"},
        {"a level past the end", [](std::string& b) { PutWord(b, 80, 1u << 31); },
         LoadFailure::kDamaged, "level 0 runs past the file"},
        {"the data cut", [](std::string& b) { b.resize(b.size() - 1); }, LoadFailure::kDamaged,
         "runs past the file"},
    };
    // Each damage is made on a fresh copy, so only one field is wrong at a time.
    for (const Damage& damage : damages) {
        std::string bytes = good;
        damage.change(bytes);
        Ktx2Texture texture;
        LoadFailure failure;
        EXPECT_FALSE(Decode(bytes, texture, failure)) << damage.what;
        EXPECT_EQ(failure.kind, damage.kind) << damage.what << ": " << failure.detail;
        EXPECT_NE(failure.detail.find(damage.words), std::string::npos)
            << damage.what << ": " << failure.detail;
    }
}

// A cube written by another writer, npm's ktx-parse (its own level index,
// alignment and key/value layout), read back as it meant.
TEST(Ktx2Reader, ReadsACubeWrittenByKtxParse) {
    // Checks that node runs before anything else; if it does not, C2L_MISSING_PART takes over.
    if (std::system("node --version >/dev/null 2>&1") != 0) C2L_MISSING_PART("node");
    const std::string file = testing::TempDir() + "/by_ktx_parse.ktx2";
    // Runs the writing script with ktx-parse's module path and the file to write, quoted for the
    // shell, with its error output folded into what system runs.
    const std::string command = "node '" C2L_TEST_KTX2_WRITE "' '" C2L_TEST_NODE_MODULES
                                "/ktx-parse/dist/index.mjs' '" +
                                file + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::FILE* in = std::fopen(file.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::string bytes;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, got);
    std::fclose(in);
    Ktx2Texture texture;
    LoadFailure failure;
    ASSERT_TRUE(Decode(bytes, texture, failure)) << failure.detail;
    // The row is compared by address, as the reader hands back a pointer into the format table.
    ASSERT_EQ(texture.format, &GpuTexelFormatRowOf(GpuTexelFormat::kRgba32f));
    ASSERT_EQ(texture.chain.faces, 6);
    ASSERT_EQ(texture.chain.levels.size(), 2u);
    // The writer's texels: level k, face f, texel t holds (k, f, t, 1).
    for (int k = 0; k < 2; ++k) {
        const TCubeMipLevel& level = texture.chain.levels[k];
        // Two levels: faces of 2 and then 1.
        ASSERT_EQ(level.face_size, 2 >> k);
        for (int face = 0; face < 6; ++face) {
            for (int t = 0; t < level.face_size * level.face_size; ++t) {
                // Texels are numbered along rows: u is t modulo the size, v is t divided by it.
                const float* texel = level.Texel(face, t % level.face_size, t / level.face_size);
                EXPECT_EQ(std::vector<float>(texel, texel + 4),
                          (std::vector<float>{static_cast<float>(k), static_cast<float>(face),
                                              static_cast<float>(t), 1.0f}));
            }
        }
    }
    // The note is looked for anywhere among the key/values, so entries the other writer adds of
    // its own do not matter.
    bool note_read = false;
    for (const auto& [key, value] : texture.key_values) {
        note_read = note_read || (key == "cube2latlon.test" && value == "by ktx-parse");
    }
    EXPECT_TRUE(note_read);
}

}  // namespace
