// TCStream and the helpers over it: transfers, positions, the exact error texts
// of short reads and refused writes, and the open modes.
#include "image/stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/error.h"
#include "tests/support/image_fixtures.h"

namespace {

std::string RaisedText(const std::function<void()>& body) {
    try {
        body();
    } catch (const TStreamError& error) {
        return error.what();
    }
    return "no error";
}

TEST(CStream, ReadsWritesAndSeeksLikeTheFile) {
    ScratchDir dir;
    {
        std::unique_ptr<TCStream> out = OpenCStream(dir / "data", "wb");
        ASSERT_NE(out, nullptr);
        WriteFully(*out, "0123456789", 10);
        EXPECT_EQ(out->Position(), 10);
        EXPECT_TRUE(out->Flush());
        EXPECT_TRUE(out->Close());
    }
    EXPECT_EQ(ReadFile(dir / "data"), Bytes({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));

    std::unique_ptr<TCStream> in = OpenCStream(dir / "data", "rb");
    ASSERT_NE(in, nullptr);
    char buffer[8] = {};
    EXPECT_TRUE(in->Seek(6));
    EXPECT_EQ(in->Read(buffer, 8), 4u);  // a short read reports what arrived
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(in->Read(buffer, 8), 0u);
    EXPECT_TRUE(in->Seek(2));
    ReadFully(*in, buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "234");
    EXPECT_EQ(RaisedText([&] { ReadFully(*in, buffer, 6); }), "Error reading from stream");
}

TEST(CStream, RefusedWriteRaisesTheWriteError) {
    ScratchDir dir;
    WriteFile(dir / "data", {1, 2, 3});
    // A stream opened for reading accepts no bytes.
    std::unique_ptr<TCStream> in = OpenCStream(dir / "data", "rb");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(RaisedText([&] { WriteFully(*in, "x", 1); }), "Error writing to stream");
}

TEST(CStream, OpenModes) {
    ScratchDir dir;
    EXPECT_EQ(OpenCStream(dir / "missing", "rb"), nullptr);
    EXPECT_EQ(OpenCStream(dir / "no/such/folder", "wb"), nullptr);
    WriteFile(dir / "old", {1, 2, 3, 4});
    // Writing creates or empties.
    ASSERT_NE(OpenCStream(dir / "old", "wb"), nullptr);
    EXPECT_TRUE(ReadFile(dir / "old").empty());
}

}  // namespace
