// Every length is checked against the bytes read and kMaxXmpBytes before a
// buffer is made, so a damaged file costs no more than a short walk.
#include "image/xmp_locate.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "image/gpano_xmp.h"

namespace {

// A short read, whether at the end of the file or in damaged data, counts as failure.
bool ReadExactly(TStream& stream, void* buffer, size_t size) {
    return stream.Read(buffer, size) == size;
}

// Bytes 01 02 give 0x0102; count is at most 4, so the value fits.
uint32_t BigEndian(const uint8_t* bytes, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

// Bytes 01 02 give 0x0201, the first byte being the least significant.
uint32_t LittleEndian(const uint8_t* bytes, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

std::string ReadBytes(TStream& stream, size_t size) {
    // An oversized length or a short read gives the empty string, with no allocation in the first
    // case, so callers take empty as no packet.
    if (size > kMaxXmpBytes) {
        return "";
    }
    std::string bytes(size, '\0');
    return ReadExactly(stream, bytes.data(), size) ? bytes : "";
}

// JPEG: the markers up to the first scan.
std::string JpegXmp(TStream& stream) {
    uint8_t marker[4];
    // The two-byte start-of-image marker is skipped; each segment then has 0xFF, a kind byte and a
    // two-byte big-endian length that counts itself.
    stream.Seek(2);
    while (ReadExactly(stream, marker, 4) && marker[0] == 0xFF) {
        const uint8_t kind = marker[1];
        const uint32_t length = BigEndian(marker + 2, 2);
        // The walk stops at the start of scan (0xDA) or end of image (0xD9), since no metadata is
        // looked for beyond them, and at a length under 2, which would step backwards.
        if (kind == 0xDA || kind == 0xD9 || length < 2) {
            break;
        }
        const long data_at = stream.Position();
        // Only APP1 segments long enough for the namespace and its NUL are read; data_at is kept
        // so the walk can seek past any segment, read or not.
        if (kind == 0xE1 && length - 2 > kXmpJpegNamespace.size()) {
            std::string data = ReadBytes(stream, length - 2);
            if (data.size() > kXmpJpegNamespace.size() &&
                data.compare(0, kXmpJpegNamespace.size(), kXmpJpegNamespace) == 0 &&
                data[kXmpJpegNamespace.size()] == '\0') {
                return data.substr(kXmpJpegNamespace.size() + 1);
            }
        }
        // A segment of length 100 whose data starts at byte 20 puts the next marker at 20 + 100 −
        // 2 = 118.
        if (!stream.Seek(data_at + static_cast<long>(length) - 2)) {
            break;
        }
    }
    return "";
}

// PNG: the chunks up to IEND; an uncompressed iTXt of the XMP keyword.
std::string PngXmp(TStream& stream) {
    uint8_t header[8];
    // The 8-byte signature is skipped; each chunk then has a 4-byte length, a 4-byte type, its
    // data and a 4-byte CRC.
    stream.Seek(8);
    while (ReadExactly(stream, header, 8)) {
        const uint32_t length = BigEndian(header, 4);
        const std::string_view type(reinterpret_cast<const char*>(header + 4), 4);
        // A length above 2^31 − 1 is beyond PNG's bound on chunk lengths and ends the walk.
        if (type == "IEND" || length > 0x7FFFFFFFu) {
            break;
        }
        const long data_at = stream.Position();
        if (type == "iTXt" && length > kXmpPngKeyword.size() + 4) {
            const std::string data = ReadBytes(stream, length);
            // The second NUL is a compression flag of 0, so a compressed iTXt is passed over.
            if (data.compare(0, kXmpPngKeyword.size(), kXmpPngKeyword) == 0 &&
                data[kXmpPngKeyword.size()] == '\0' && data[kXmpPngKeyword.size() + 1] == '\0') {
                // Keyword, NUL, compression flag and method, language tag and
                // translated keyword (each ending in NUL), then the text.
                size_t at = kXmpPngKeyword.size() + 3;
                // Two NUL-ended fields are skipped; if either has no NUL, at becomes npos and the
                // result is empty.
                for (int skipped = 0; skipped < 2 && at != std::string::npos; ++skipped) {
                    at = data.find('\0', at);
                    at = at == std::string::npos ? at : at + 1;
                }
                return at == std::string::npos ? "" : data.substr(at);
            }
        }
        // The 4 extra bytes step over the chunk's CRC.
        if (!stream.Seek(data_at + static_cast<long>(length) + 4)) {
            break;
        }
    }
    return "";
}

// WebP: the RIFF chunks after "WEBP".
std::string WebpXmp(TStream& stream) {
    uint8_t header[8];
    // The 12-byte RIFF header, which ends in "WEBP", is skipped; each chunk then has a
    // four-character code and a little-endian length.
    stream.Seek(12);
    while (ReadExactly(stream, header, 8)) {
        const uint32_t length = LittleEndian(header + 4, 4);
        const long data_at = stream.Position();
        if (std::memcmp(header, "XMP ", 4) == 0) {
            return ReadBytes(stream, length);
        }
        // A chunk with an odd length is padded by one byte, so a length of 5 moves 6 bytes on; the
        // bound keeps the sum within a 32-bit signed long.
        if (length > 0x7FFFFFFEu ||
            !stream.Seek(data_at + static_cast<long>(length + (length & 1)))) {
            break;
        }
    }
    return "";
}

// TIFF: tag 700 of the first directory.
std::string TiffXmp(TStream& stream, bool big_endian) {
    // head[0..1] give the byte order, and head[4..7] give the offset of the first directory. Each
    // entry is 12 bytes: tag, type, count, then a value or offset.
    auto number = [&](const uint8_t* bytes, int count) {
        return big_endian ? BigEndian(bytes, count) : LittleEndian(bytes, count);
    };
    uint8_t head[8];
    if (!ReadExactly(stream, head, 8)) {
        return "";
    }
    uint8_t count_bytes[2];
    if (!stream.Seek(static_cast<long>(number(head + 4, 4))) ||
        !ReadExactly(stream, count_bytes, 2)) {
        return "";
    }
    const uint32_t entries = number(count_bytes, 2);
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t entry[12];
        if (!ReadExactly(stream, entry, 12)) {
            break;
        }
        const uint32_t tag = number(entry, 2);
        const uint32_t type = number(entry + 2, 2);
        const uint32_t count = number(entry + 4, 4);
        // Only byte-typed entries are taken: type 1 (BYTE) or type 7 (UNDEFINED).
        if (tag != static_cast<uint32_t>(kXmpTiffTag) || (type != 1 && type != 7)) {
            continue;
        }
        // Four bytes or fewer are stored in the entry's own value field instead of at an offset.
        if (count <= 4) {
            return std::string(reinterpret_cast<const char*>(entry + 8), count);
        }
        return stream.Seek(static_cast<long>(number(entry + 8, 4))) ? ReadBytes(stream, count) : "";
    }
    return "";
}

}  // namespace

std::string ReadXmpPacket(TStream& stream) {
    uint8_t head[12] = {};
    // The file is read from its start whatever the stream's position was.
    stream.Seek(0);
    const size_t got = stream.Read(head, sizeof head);
    std::string packet;
    // The JPEG test is the start-of-image marker 0xFF 0xD8 followed by the 0xFF of the next
    // marker.
    if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
        packet = JpegXmp(stream);
    } else if (got >= 8 && std::memcmp(head, "\x89PNG\r\n\x1A\n", 8) == 0) {
        packet = PngXmp(stream);
    } else if (got >= 12 && std::memcmp(head, "RIFF", 4) == 0 &&
               std::memcmp(head + 8, "WEBP", 4) == 0) {
        packet = WebpXmp(stream);
    } else if (got >= 4 &&
               (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0)) {
        // TiffXmp reads the 8-byte header again from the start; the 'M' of "MM" marks big-endian
        // order.
        stream.Seek(0);
        packet = TiffXmp(stream, head[0] == 'M');
    }
    // Every path, found or not, leaves the stream at its start.
    stream.Seek(0);
    return packet;
}
