// The texture containers read back by readers that are not ours: every KTX2
// file through npm's ktx-parse (its header, its data format descriptor, its
// key/values and every level's bytes), and the texel packings' values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "image/gpu_texel_format.h"
#include "image/ktx2_writer.h"
#include "image/texture_file.h"
#include "tests/support/required_parts.h"

// Names a format row in the test's output.
void PrintTo(const GpuTexelFormatRow& row, std::ostream* out) { *out << row.name; }

namespace {

// A chain of face size 4 whose every texel says where it is: level, face, u, v.
TCubeMipChain LabelledChain() {
    // Each level is filled before it is moved into the chain, so chain.levels.size() here is the
    // index of the level being built.
    TCubeMipChain chain;
    // s runs 4, 2, 1, giving three levels; the read-back test later expects levelCount 3.
    for (int s = 4; s >= 1; s /= 2) {
        TCubeMipLevel level = MakeCubeMipLevel(s);
        for (int face = 0; face < 6; ++face) {
            for (int v = 0; v < s; ++v) {
                for (int u = 0; u < s; ++u) {
                    float* texel = level.Texel(face, u, v);
                    // Red holds the level index plus one: 1.0, 2.0 and 3.0 for the three levels.
                    texel[0] = 1.0f + static_cast<float>(chain.levels.size());
                    texel[1] = 0.25f * static_cast<float>(face);
                    // u adds steps of 0.125 and v steps of 2.0, so no two texels of a face match;
                    // u = 3, v = 3 gives 0.5 + 0.375 + 6 = 6.875. The later exact comparison needs
                    // every format to hold these values unchanged.
                    texel[2] = 0.5f + static_cast<float>(u) * 0.125f + static_cast<float>(v) * 2.0f;
                    texel[3] = 1.0f;
                }
            }
        }
        chain.levels.push_back(std::move(level));
    }
    return chain;
}

// The lines ktx-parse's reading printed (tests/image/ktx2_dump.mjs), by their first word(s).
std::multimap<std::string, std::string> ReadWithKtxParse(const std::string& file) {
    // The macros are string literals joined at compile time and each path is single-quoted for the
    // shell; 2>&1 brings the script's errors into the text that a failure prints.
    const std::string command = "node '" C2L_TEST_KTX2_DUMP "' '" C2L_TEST_NODE_MODULES
                                "/ktx-parse/dist/index.mjs' '" +
                                file + "' 2>&1";
    std::multimap<std::string, std::string> facts;
    FILE* pipe = popen(command.c_str(), "r");
    // If the pipe cannot be opened, the map stays empty and every Fact call answers "(none)".
    if (pipe == nullptr) return facts;
    std::string text;
    char buffer[65536];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
    const int status = pclose(pipe);
    // A non-zero exit status fails the test and prints everything the script wrote.
    EXPECT_EQ(status, 0) << text;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The key is the text before the first space; a line without a space becomes a key with an
        // empty value.
        const size_t space = line.find(' ');
        // A multimap keeps repeated keys such as "sample", "key" and "level" in the order they
        // were printed, which the loops below rely on.
        facts.emplace(line.substr(0, space),
                      space == std::string::npos ? "" : line.substr(space + 1));
    }
    return facts;
}

std::string Fact(const std::multimap<std::string, std::string>& facts, const std::string& name) {
    const auto found = facts.find(name);
    // Only the first value for a name is returned.
    return found == facts.end() ? "(none)" : found->second;
}

// std::system returns 0 only when the node command ran and succeeded.
bool HaveNode() { return std::system("node --version >/dev/null 2>&1") == 0; }

class Ktx2ReadBack : public testing::TestWithParam<GpuTexelFormatRow> {};

TEST_P(Ktx2ReadBack, KtxParseReadsEveryLevelFaceAndTheDescriptor) {
    if (!HaveNode()) C2L_MISSING_PART("node");
    const GpuTexelFormatRow& row = GetParam();
    const TCubeMipChain chain = LabelledChain();
    // The file name includes the row's name, so each parameter writes its own file.
    const std::string file = testing::TempDir() + "/read_back_" + std::string(row.name) + ".ktx2";
    SaveFailure failure;
    ASSERT_TRUE(SaveTextureBytes(
        EncodeKtx2Cube(chain, row.format, {{"cube2latlon.note", "made for the test"}}), file,
        failure));
    const auto facts = ReadWithKtxParse(file);

    EXPECT_EQ(Fact(facts, "vkFormat"), std::to_string(row.vk_format));
    EXPECT_EQ(Fact(facts, "typeSize"), std::to_string(row.type_size));
    EXPECT_EQ(Fact(facts, "pixelWidth"), "4");
    EXPECT_EQ(Fact(facts, "pixelHeight"), "4");
    // A plain cube has depth 0 and layer count 0; it is not an array.
    EXPECT_EQ(Fact(facts, "pixelDepth"), "0");
    EXPECT_EQ(Fact(facts, "layerCount"), "0");
    EXPECT_EQ(Fact(facts, "faceCount"), "6");
    EXPECT_EQ(Fact(facts, "levelCount"), "3");
    EXPECT_EQ(Fact(facts, "supercompressionScheme"), "0");
    // What a descriptor of size 0 or an unspecified colour model gets wrong.
    EXPECT_EQ(Fact(facts, "descriptors"), "1");
    EXPECT_EQ(Fact(facts, "dfd.vendorId"), "0");
    EXPECT_EQ(Fact(facts, "dfd.descriptorType"), "0");
    EXPECT_EQ(Fact(facts, "dfd.versionNumber"), "2");
    EXPECT_EQ(Fact(facts, "dfd.colorModel"), "1");        // RGBSDA
    EXPECT_EQ(Fact(facts, "dfd.colorPrimaries"), "1");    // BT.709
    EXPECT_EQ(Fact(facts, "dfd.transferFunction"), "1");  // linear
    EXPECT_EQ(Fact(facts, "dfd.texelBlockDimension"), "0,0,0,0");
    // Only the first plane holds bytes: the texel size of the format.
    EXPECT_EQ(Fact(facts, "dfd.bytesPlane"), std::to_string(row.bytes) + ",0,0,0,0,0,0,0");
    std::vector<std::string> samples;
    for (auto [it, end] = facts.equal_range("sample"); it != end; ++it)
        samples.push_back(it->second);
    ASSERT_EQ(samples.size(), row.samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const GpuTexelSample& meant = row.samples[i];
        // ktx-parse gives the bit length as stored, one less than the length.
        EXPECT_EQ(samples[i], std::to_string(meant.bit_offset) + " " +
                                  std::to_string(meant.bit_length - 1) + " " +
                                  std::to_string(meant.channel) + " " +
                                  std::to_string(meant.lower) + " " + std::to_string(meant.upper));
    }
    std::map<std::string, std::string> keys;
    for (auto [it, end] = facts.equal_range("key"); it != end; ++it) {
        // A key line is "name value"; the value keeps everything after the first space, and a
        // repeated name keeps its last value.
        keys[it->second.substr(0, it->second.find(' '))] =
            it->second.substr(it->second.find(' ') + 1);
    }
    EXPECT_EQ(keys["KTXorientation"], "\"rd\"");
    EXPECT_EQ(keys["KTXwriter"], "\"cube2latlon\"");
    EXPECT_EQ(keys["cube2latlon.note"], "\"made for the test\"");

    std::vector<std::string> levels;
    for (auto [it, end] = facts.equal_range("level"); it != end; ++it) levels.push_back(it->second);
    ASSERT_EQ(levels.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        std::istringstream fields(levels[k]);
        int index = 0;
        size_t length = 0;
        std::string hex;
        // A level line gives its index, its byte length, then all of its bytes as one hex string.
        fields >> index >> length >> hex;
        const TCubeMipLevel& level = chain.levels[k];
        // Texels hold four floats each; level 0 has 6 × 4 × 4 = 96 texels, so its length must be
        // 96 × row.bytes.
        const size_t texels = level.texels.size() / 4;
        ASSERT_EQ(length, texels * row.bytes) << "level " << k;
        ASSERT_EQ(hex.size(), 2 * length) << "level " << k;
        std::vector<uint8_t> bytes(length);
        // Each byte comes from two hex digits.
        for (size_t i = 0; i < length; ++i) bytes[i] = std::stoi(hex.substr(2 * i, 2), nullptr, 16);
        for (size_t t = 0; t < texels; ++t) {
            float read[4];
            row.unpack(&bytes[t * row.bytes], read);
            // Only the channels the format stores are compared, so a format with fewer channels
            // skips the rest.
            for (int c = 0; c < row.channels; ++c) {
                ASSERT_EQ(read[c], level.texels[4 * t + c])
                    << "level " << k << " texel " << t << " channel " << c;
            }
        }
    }
}

// Each instantiation is named after its format row.
INSTANTIATE_TEST_SUITE_P(EveryFormat, Ktx2ReadBack, testing::ValuesIn(GpuTexelFormatRows()),
                         [](const auto& info) { return std::string(info.param.name); });

// Packed texels: the value each format gives back for a value it cannot hold exactly.
TEST(TexelPacking, RoundsClampsAndKeepsWhatEachFormatHolds) {
    struct Case {
        GpuTexelFormat format;
        float in[3];
        float out[3];
    };
    // In half, 1 + 1/4096 is below half a step (1/1024) and becomes 1.0. 1 + 3/2048 lies midway
    // between two steps and goes to the even one, 1 + 2/1024. 3e-8 is just over half of 2^-24 and
    // rounds up to that smallest denormal.
    const Case cases[] = {
        // Half: nearest, ties to even; denormals; beyond the largest, infinity.
        {GpuTexelFormat::kRgba16f,
         {1.0f + 1.0f / 4096, 65504.0f, 70000.0f},
         {1.0f, 65504.0f, INFINITY}},
        {GpuTexelFormat::kRgba16f,
         {1.0f + 3.0f / 2048, -2.0f, 3e-8f},
         {1.0f + 2.0f / 1024, -2.0f, 0x1p-24f}},
        // 11- and 10-bit unsigned floats: no sign, the largest finite kept.
        {GpuTexelFormat::kB10g11r11, {1.0f, -1.0f, 1e9f}, {1.0f, 0.0f, 64512.0f}},
        {GpuTexelFormat::kB10g11r11,
         {1.0f + 1.0f / 64, 1e9f, 0.1f},
         {1.0f + 1.0f / 64, 65024.0f, 0.099609375f}},
        // The shared exponent follows the largest channel; small ones lose bits.
        {GpuTexelFormat::kE5b9g9r9, {1.0f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.0f}},
        {GpuTexelFormat::kE5b9g9r9, {100.0f, 0.01f, -3.0f}, {100.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        const GpuTexelFormatRow& row = GpuTexelFormatRowOf(c.format);
        // Alpha is fixed at 1.0 because only the three colour channels are checked.
        const float in[4] = {c.in[0], c.in[1], c.in[2], 1.0f};
        uint8_t packed[16];
        float out[4];
        row.pack(in, packed);
        row.unpack(packed, out);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(out[i], c.out[i]) << row.name << " channel " << i << " of " << c.in[i];
        }
    }
    // NaN must stay NaN through half; a NaN never compares equal, so it is checked with isnan.
    EXPECT_TRUE(std::isnan(FloatOfHalf(HalfOf(NAN))));
}

}  // namespace
