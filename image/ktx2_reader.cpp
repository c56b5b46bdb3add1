// Reads KTX 2.0 files from memory: the header and level index checked against
// the file, the key/values taken, each level's texels unpacked by its
// format's row.
#include "image/ktx2_reader.h"

#include <cstring>
#include <string>

namespace {

constexpr unsigned char kIdentifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x32,
                                           0x30, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr size_t kHeaderBytes = 80;
// Each level index entry is three 64-bit fields; only the offset and length are read.
constexpr size_t kLevelEntryBytes = 24;

uint32_t Little32(const uint8_t* at) {
    // The top byte is widened to uint32_t before it is shifted, so the shift never reaches the
    // sign bit of an int.
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}
uint64_t Little64(const uint8_t* at) {
    return Little32(at) | static_cast<uint64_t>(Little32(at + 4)) << 32;
}

// Both helpers fill in failure and return false, so a check can end with return Damaged(...).
bool Damaged(LoadFailure& failure, const std::string& what) {
    failure = {LoadFailure::kDamaged, "damaged KTX2 data (" + what + ")"};
    return false;
}
bool Unsupported(LoadFailure& failure, const std::string& what) {
    failure = {LoadFailure::kUnsupported, "a KTX2 file " + what};
    return false;
}

// Builds a comma-separated list of every format name, used in the unsupported-format message.
std::string FormatsRead() {
    std::string list;
    for (const GpuTexelFormatRow& row : GpuTexelFormatRows()) {
        list.append(list.empty() ? "" : ", ");
        list.append(row.name);
    }
    return list;
}

// The key/value block at [at, at + length): entries of a length, a key ending
// in NUL and its value, each padded to 4.
bool ReadKeyValues(const uint8_t* data, size_t at, size_t length, KtxKeyValues& entries,
                   LoadFailure& failure) {
    const size_t end = at + length;
    while (at < end) {
        if (end - at < 4) return Damaged(failure, "a key/value entry is cut short");
        const uint32_t entry = Little32(data + at);
        at += 4;
        // Compared with the bytes left rather than at + entry, so a huge length cannot wrap
        // around.
        if (entry > end - at) return Damaged(failure, "a key/value entry runs past its block");
        const char* text = reinterpret_cast<const char*>(data + at);
        // The key must end in a NUL within the entry; whatever follows the NUL is the value.
        const void* nul = std::memchr(text, '\0', entry);
        if (nul == nullptr) return Damaged(failure, "a key/value entry's key has no end");
        const size_t key_length = static_cast<const char*>(nul) - text;
        std::string value(text + key_length + 1, entry - key_length - 1);
        // A value's trailing NUL is dropped: an entry of 14 bytes, "KTXwriter", NUL, "abc", NUL,
        // gives key "KTXwriter" (9 bytes) and value "abc".
        if (!value.empty() && value.back() == '\0') value.pop_back();
        entries.emplace_back(std::string(text, key_length), std::move(value));
        // Moves on by the padded length: 14 becomes 16.
        at += (static_cast<size_t>(entry) + 3) / 4 * 4;
    }
    return true;
}

}  // namespace

bool IsKtx2Data(const uint8_t* data, size_t size) {
    return size >= sizeof kIdentifier && std::memcmp(data, kIdentifier, sizeof kIdentifier) == 0;
}

bool DecodeKtx2(const uint8_t* data, size_t size, Ktx2Texture& texture, LoadFailure& failure,
                int level_limit) {
    // The outputs are cleared, so nothing from an earlier call is left behind on failure.
    texture = {};
    failure = {};
    if (!IsKtx2Data(data, size)) {
        failure = {LoadFailure::kUnrecognised, "not a KTX2 file"};
        return false;
    }
    if (size < kHeaderBytes) return Damaged(failure, "the header is cut short");
    const uint32_t vk_format = Little32(data + 12);
    const uint32_t type_size = Little32(data + 16);
    const uint32_t width = Little32(data + 20);
    const uint32_t height = Little32(data + 24);
    const uint32_t depth = Little32(data + 28);
    const uint32_t layers = Little32(data + 32);
    const uint32_t faces = Little32(data + 36);
    const uint32_t level_count = Little32(data + 40);
    const uint32_t supercompression = Little32(data + 44);
    // Every row is checked, and the format's row is found through its Vulkan format number.
    for (const GpuTexelFormatRow& row : GpuTexelFormatRows()) {
        if (row.vk_format == vk_format) texture.format = &row;
    }
    if (texture.format == nullptr) {
        return Unsupported(failure, "of Vulkan format " + std::to_string(vk_format) +
                                        " is not read (we read " + FormatsRead() + ")");
    }
    // The header's typeSize has to equal the row's, otherwise the file is treated as damaged.
    if (type_size != static_cast<uint32_t>(texture.format->type_size)) {
        return Damaged(failure, "typeSize " + std::to_string(type_size) + " for " +
                                    std::string(texture.format->name));
    }
    if (supercompression != 0) {
        return Unsupported(failure, "supercompressed (scheme " + std::to_string(supercompression) +
                                        ") is not read");
    }
    if (depth != 0 || layers != 0) {
        return Unsupported(failure,
                           "of depth or array layers (a 3D texture or an array) is "
                           "not read");
    }
    if (faces != 6 && faces != 1) {
        return Damaged(failure, std::to_string(faces) + " faces, where 6 or 1 are meant");
    }
    if (width == 0 || width != height) {
        return Unsupported(failure, "of " + std::to_string(width) + " x " + std::to_string(height) +
                                        " texels is not read: only square levels are");
    }
    // levelCount 0 asks the reader to make the levels: the file holds the top one.
    int levels = level_count == 0 ? 1 : static_cast<int>(std::min<uint32_t>(level_count, 33));
    // most becomes the length of a full mip chain for width: 256 gives 9 (256 down to 1).
    int most = 1;
    while (most < 32 && (width >> most) > 0) ++most;  // a 32-bit shift stops at 31
    // level_count is checked separately because the clamp to 33 above would hide larger counts.
    if (levels > most || level_count > 33) {
        return Damaged(failure, std::to_string(level_count) + " levels for a size of " +
                                    std::to_string(width));
    }
    // Each entry has to fit in the bytes after the header: levels * 24 <= size - 80, written as a
    // division so nothing overflows.
    if ((size - kHeaderBytes) / kLevelEntryBytes < static_cast<size_t>(levels)) {
        return Damaged(failure, "the level index runs past the file");
    }
    // The key/value block's offset and length are header words 56 and 60.
    const uint64_t key_values_at = Little32(data + 56);
    const uint64_t key_values_length = Little32(data + 60);
    // Written as at > size, then length > size - at, so the sum is never computed and cannot wrap.
    if (key_values_at > size || key_values_length > size - key_values_at) {
        return Damaged(failure, "the key/values run past the file");
    }
    if (!ReadKeyValues(data, key_values_at, key_values_length, texture.key_values, failure)) {
        return false;
    }
    const int faces_held = static_cast<int>(faces);
    const int bytes = texture.format->bytes;
    // The top level's floats as an image of six faces side by side: the limits first.
    if (!WithinImageLimits(static_cast<long long>(width) * faces_held, width, 16, failure)) {
        return false;
    }
    // A level_limit of 0 or less reads every level.
    if (level_limit > 0) levels = std::min(levels, level_limit);
    texture.chain.faces = faces_held;
    for (int k = 0; k < levels; ++k) {
        const uint8_t* entry = data + kHeaderBytes + kLevelEntryBytes * k;
        const uint64_t at = Little64(entry);
        const uint64_t length = Little64(entry + 8);
        // Every level is at least 1 texel on a side.
        const int s = static_cast<int>(std::max<uint32_t>(width >> k, 1));
        const uint64_t texels = static_cast<uint64_t>(faces_held) * s * s;
        // Each level's length has to match exactly: 6 faces of 4 x 4 at 8 bytes a texel must be
        // 768 bytes.
        if (length != texels * bytes) {
            return Damaged(failure, "level " + std::to_string(k) + " holds " +
                                        std::to_string(length) + " bytes, where " +
                                        std::to_string(texels * bytes) + " are meant");
        }
        if (at > size || length > size - at) {
            return Damaged(failure, "level " + std::to_string(k) + " runs past the file");
        }
        TCubeMipLevel level;
        level.face_size = s;
        // Four floats are stored per texel, whatever the file's format holds.
        level.texels.resize(texels * 4);
        for (uint64_t t = 0; t < texels; ++t) {
            texture.format->unpack(data + at + t * bytes, &level.texels[4 * t]);
        }
        texture.chain.levels.push_back(std::move(level));
    }
    return true;
}

bool DecodeKtx2Image(const uint8_t* data, size_t size, TDeepImage& image, LoadFailure& failure) {
    Ktx2Texture texture;
    // Only the top level is read.
    if (!DecodeKtx2(data, size, texture, failure, 1)) return false;
    const TCubeMipLevel& top = texture.chain.levels[0];
    const int s = top.face_size;
    const int faces = texture.chain.faces;
    // The faces are laid side by side: face f's texels start at column f * s.
    image.pixels = TPixmap::Create(s * faces, s, PIXEL_RGBA_FLOAT, kRowAlignment);
    for (int face = 0; face < faces; ++face) {
        for (int v = 0; v < s; ++v) {
            // Each copy moves row v of one face, s texels of four floats.
            std::memcpy(FloatPixel(*image.pixels, face * s, v), top.Texel(face, 0, v),
                        sizeof(float) * 4 * s);
        }
    }
    // The depth is reported as 32 bits only when the type size is 4 and a texel has at least 8
    // bytes; otherwise it is 16.
    image.bits = texture.format->type_size == 4 && texture.format->bytes >= 8 ? 32 : 16;
    image.alpha = texture.format->channels == 4;
    image.linear = true;
    return true;
}
