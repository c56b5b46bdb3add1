// The image-data budget on bytes alone: reads are fed the way a PNG decoder
// makes them (chunk header, data in pieces, CRC), and only image data handed
// to the inflater after the last row counts against the budget.
#include "image/image_data_budget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr size_t kRefill = 8192;
constexpr uint64_t kDeflateRatio = 1032;
// A budget that lets 64 KiB of compressed data through.
constexpr uint64_t kBudget = 64 * 1024 * kDeflateRatio;

std::vector<unsigned char> ChunkHeader(uint32_t length, const char* type) {
    std::vector<unsigned char> header = {
        static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
        static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
    header.insert(header.end(), type, type + 4);
    return header;
}

// Feeds reads to the budget as a decoder makes them; false once it refuses.
class Reader {
  public:
    explicit Reader(ImageDataBudget& budget) : budget_(budget) {}
    bool Read(size_t size) {
        std::vector<unsigned char> bytes(size, 0);
        return budget_.Deliver(bytes.data(), size);
    }
    bool Header(uint32_t length, const char* type) {
        const std::vector<unsigned char> header = ChunkHeader(length, type);
        return budget_.Deliver(header.data(), header.size());
    }
    bool Crc() { return Read(4); }
    // A whole chunk: header, its data in reads of piece bytes, CRC.
    bool Chunk(const char* type, uint32_t length, size_t piece) {
        bool accepted = Header(length, type);
        for (uint32_t left = length; left > 0 && accepted;) {
            const size_t size = std::min<size_t>(piece, left);
            accepted = Read(size);
            left -= static_cast<uint32_t>(size);
        }
        return accepted && Crc();
    }

  private:
    ImageDataBudget& budget_;
};

TEST(ImageDataBudget, ImageDataBeforeTheLastRowIsNeverCounted) {
    ImageDataBudget budget(kRefill, kBudget);
    Reader reader(budget);
    for (int chunk = 0; chunk < 100; ++chunk) {
        EXPECT_TRUE(reader.Chunk("IDAT", 1 << 20, kRefill));
    }
    EXPECT_EQ(budget.CountedBytes(), 0u);
}

TEST(ImageDataBudget, InflaterRefillsPastTheLastRowAreCountedUntilRefused) {
    struct Case {
        const char* what;
        uint32_t chunk_length;  // the bomb's IDAT chunks
    } const cases[] = {
        {"one large chunk, read in refills", 4u << 20},
        {"many chunks smaller than a refill, each read whole", 1000},
        {"chunks of exactly one refill", kRefill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageDataBudget budget(kRefill, kBudget);
        Reader reader(budget);
        ASSERT_TRUE(reader.Chunk("IDAT", kRefill, kRefill));
        budget.LastRowOut();
        // More chunks, all fed to the inflater: refused once 64 KiB have gone
        // in, and not much later.
        bool accepted = true;
        for (uint64_t delivered = 0; accepted && delivered < (64u << 20);
             delivered += c.chunk_length) {
            accepted = reader.Chunk("IDAT", c.chunk_length, kRefill);
        }
        EXPECT_FALSE(accepted);
        EXPECT_GT(budget.CountedBytes(), 64u * 1024);
        EXPECT_LE(budget.CountedBytes(), 64u * 1024 + kRefill);
    }
}

TEST(ImageDataBudget, DataSkippedAfterTheStreamIsNotCounted) {
    // Padding after the end of the stream, in the last IDAT and in further
    // IDAT chunks, many times the budget.
    struct Case {
        const char* what;
        bool decoder_warns;  // the decoder said the stream ended with data after it
    } const cases[] = {
        {"the decoder says the stream ended", true},
        {"the decoder skips the rest of the chunk in short reads", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageDataBudget budget(kRefill, kBudget);
        Reader reader(budget);
        ASSERT_TRUE(reader.Header(8 << 20, "IDAT"));
        ASSERT_TRUE(reader.Read(kRefill));
        budget.LastRowOut();
        if (c.decoder_warns) {
            budget.InflatingOver();
        }
        bool accepted = true;
        for (uint32_t left = (8 << 20) - kRefill; left > 0 && accepted; left -= 1024) {
            accepted = reader.Read(1024);
        }
        EXPECT_TRUE(accepted);
        EXPECT_TRUE(reader.Crc());
        budget.InflatingOver();  // the last row's call is over
        EXPECT_TRUE(reader.Chunk("IDAT", 8 << 20, 1024));
        EXPECT_TRUE(reader.Chunk("IEND", 0, 1024));
        EXPECT_EQ(budget.CountedBytes(), 0u);
    }
}

TEST(ImageDataBudget, ChunksOtherThanImageDataAreNeverCounted) {
    ImageDataBudget budget(kRefill, kBudget);
    Reader reader(budget);
    budget.LastRowOut();
    EXPECT_TRUE(reader.Chunk("zTXt", 16 << 20, kRefill));
    EXPECT_TRUE(reader.Chunk("tEXt", 1000, 1000));
    EXPECT_EQ(budget.CountedBytes(), 0u);
    // A chunk header split over reads is followed all the same.
    EXPECT_TRUE(reader.Read(3));
    EXPECT_TRUE(budget.Deliver(reinterpret_cast<const unsigned char*>("\x00IDAT"), 5));
    EXPECT_TRUE(reader.Read(0));
    EXPECT_EQ(budget.CountedBytes(), 0u);
}

}  // namespace
