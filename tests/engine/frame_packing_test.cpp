// How a file packs its frame: a source's mirrors before its transpose, and a
// cube map's faces moved into their blocks and turned clockwise, as ffmpeg's
// v360 reads and writes them; packing then unpacking gives the faces back.
#include "engine/frame_packing.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A colour naming texel (u, v) of face: each texel of a cube map its own.
uint32_t TexelColour(CubeFace face, int u, int v) {
    return 0xff000000u | static_cast<uint32_t>(static_cast<int>(face) << 16 | u << 8 | v);
}

CubeFaces NamedTexels(CubeLayout layout, int s) {
    CubeFaces faces = CreateCubeFaces(layout, s, PIXEL_RGB888);
    for (const CubeFace face : kCubeFaces) {
        for (int v = 0; v < s; ++v) {
            for (int u = 0; u < s; ++u) {
                WriteFaceTexel(faces, face, u, v, TexelColour(face, u, v));
            }
        }
    }
    return faces;
}

FramePacking Faces(const char* order, const char* turns) {
    FramePacking packing;
    SetFaceLetters(packing.face_order, order);
    SetFaceLetters(packing.face_turns, turns);
    return packing;
}

TEST(FramePacking, FacesGoIntoTheirBlocksTurnedClockwise) {
    constexpr int s = 4;
    const CubeFaces packed =
        FacesPacked(NamedTexels(CubeLayout::kC3x2, s), Faces("fbrlud", "120003"));
    const TPixmap& image = *packed.images.front();
    struct Case {
        int x, y;  // in the packed image
        CubeFace face;
        int u, v;  // the face's texel found there
    };
    const Case cases[] = {
        // Block 0, front turned once: its top-left texel at the block's top right,
        // its top-right at the bottom right.
        {s - 1, 0, CubeFace::kFront, 0, 0},
        {s - 1, s - 1, CubeFace::kFront, s - 1, 0},
        // Block 1, back turned twice: upside down.
        {s + s - 1, s - 1, CubeFace::kBack, 0, 0},
        // Block 2, right as it is.
        {2 * s + 1, 2, CubeFace::kRight, 1, 2},
        // Block 5, down turned three times (once anticlockwise): its top left
        // at the block's bottom left.
        {2 * s, 2 * s - 1, CubeFace::kDown, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadPixel(image, c.x, c.y), TexelColour(c.face, c.u, c.v)) << c.x << "," << c.y;
    }
}

TEST(FramePacking, UnpackingGivesThePackedFacesBack) {
    const CubeLayout layouts[] = {CubeLayout::kC3x2, CubeLayout::kC6x1, CubeLayout::kC1x6};
    const FramePacking packings[] = {Faces("rludfb", "000000"), Faces("fbrlud", "123012"),
                                     Faces("dulrbf", "333333")};
    for (const CubeLayout layout : layouts) {
        const CubeFaces plain = NamedTexels(layout, 3);
        for (const FramePacking& packing : packings) {
            const CubeFaces back = FacesUnpacked(FacesPacked(plain, packing), packing);
            for (const CubeFace face : kCubeFaces) {
                for (int v = 0; v < 3; ++v) {
                    for (int u = 0; u < 3; ++u) {
                        ASSERT_EQ(ReadFaceTexel(back, face, u, v), TexelColour(face, u, v))
                            << CubeLayoutName(layout) << " " << packing.face_order;
                    }
                }
            }
        }
    }
}

TEST(FramePacking, TheSourceIsMirroredBeforeItIsTransposed) {
    constexpr int width = 3;
    constexpr int height = 2;
    const PixmapRef image = TPixmap::Create(width, height, PIXEL_RGB888, kRowAlignment);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            WritePixel(*image, x, y, 0xff000000u | static_cast<uint32_t>(x << 8 | y));
        }
    }
    FramePacking packing;
    packing.mirror_across = true;
    packing.transposed = true;
    const PixmapRef unpacked = UnpackedFrame(image, packing);
    ASSERT_EQ(unpacked->width, height);
    ASSERT_EQ(unpacked->height, width);
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < height; ++x) {
            // Column y of the mirrored frame, read down, is row y here.
            EXPECT_EQ(ReadPixel(*unpacked, x, y), ReadPixel(*image, width - 1 - y, x));
        }
    }
    EXPECT_EQ(UnpackedFrame(image, FramePacking{}), image);  // nothing to do: no copy
}

TEST(FramePacking, FaceLettersAreCheckedByTheRuleBook) {
    EXPECT_TRUE(IsFaceOrder("rludfb"));
    EXPECT_TRUE(IsFaceOrder("bfdulr"));
    EXPECT_FALSE(IsFaceOrder("rludfr"));  // right twice, back never
    EXPECT_FALSE(IsFaceOrder("rludf"));
    EXPECT_TRUE(IsFaceTurns("012321"));
    EXPECT_FALSE(IsFaceTurns("012341"));
    FramePacking longer;
    SetFaceLetters(longer.face_order, "rludfbr");
    EXPECT_FALSE(IsFaceOrder(longer.face_order));  // seven letters are not cut to six
}

}  // namespace
