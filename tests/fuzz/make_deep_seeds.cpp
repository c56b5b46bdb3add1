// Writes the committed seeds of the Radiance HDR, OpenEXR and KTX2 fuzz
// targets into a folder (tests/fuzz/seeds): small files of every layout the
// decoders read, the Radiance ones by our encoder (and one flat by hand), the
// OpenEXR ones by the library's own writers, the KTX2 ones by our writer (a
// cube with its levels in each texel format, and a plain texture).
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfTiledRgbaFile.h>

#include <cstdio>
#include <string>
#include <vector>

#include "image/deep_image.h"
#include "image/hdr_codec.h"
#include "image/ktx2_writer.h"
#include "image/stream.h"
#include "image/texture_file.h"

namespace {

// Fills an RGBA float pixmap with a pattern that differs per channel: red grows by 0.25 per
// column, green by 2 per row, blue jumps at the middle column and alpha alternates in a
// checkerboard. For the 16 x 8 image used below, red reaches 3.75 and green 14, so the seeds carry
// values well above 1.
PixmapRef Gradient(int width, int height) {
    PixmapRef pixels = TPixmap::Create(width, height, PIXEL_RGBA_FLOAT, kRowAlignment);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float* p = FloatPixel(*pixels, x, y);
            p[0] = x * 0.25f;
            p[1] = y * 2.0f;
            // For width 16, columns 0 to 7 get 0.5 and columns 8 to 15 get 40.
            p[2] = x < width / 2 ? 0.5f : 40.0f;
            // Even x + y gives 0.25 and odd gives 1, so neighbouring pixels always differ in
            // alpha.
            p[3] = (x + y) % 2 ? 1.0f : 0.25f;
        }
    }
    return pixels;
}

// Packs the pixmap into one vector of width x height entries with no row padding, each float
// becoming a half; the RGBA writers below rely on this packing when they pass an x stride of 1 and
// a y stride of 16.
std::vector<Imf::Rgba> AsRgba(const TPixmap& pixels) {
    std::vector<Imf::Rgba> rgba;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            const float* p = FloatPixel(pixels, x, y);
            rgba.emplace_back(p[0], p[1], p[2], p[3]);
        }
    }
    return rgba;
}

// A cube of face size 4 with its levels (or one face of size 4), every texel different.
TCubeMipChain SmallChain(int faces) {
    TCubeMipChain chain;
    chain.faces = faces;
    // Sizes 4, 2 and 1 give three levels; halving 1 gives 0 and ends the loop.
    for (int s = 4; s >= 1; s /= 2) {
        TCubeMipLevel level;
        level.face_size = s;
        // Four floats for each texel of each face: six faces of size 4 give 384 floats, the count
        // the KTX2 fuzz target expects from its header.
        level.texels.resize(static_cast<size_t>(faces) * s * s * 4);
        for (size_t i = 0; i < level.texels.size(); ++i) {
            // The pattern repeats every 37 floats, and adding the face size shifts each level's
            // values away from the others.
            level.texels[i] = 0.125f * static_cast<float>(i % 37) + static_cast<float>(s);
        }
        chain.levels.push_back(std::move(level));
    }
    return chain;
}

void WriteKtx2Seeds(const std::string& folder) {
    // One cube seed per texel format row, named after the row; a failed save is not checked.
    for (const GpuTexelFormatRow& row : GpuTexelFormatRows()) {
        SaveFailure failure;
        SaveTextureBytes(EncodeKtx2Cube(SmallChain(6), row.format, {{"seed", "cube"}}),
                         folder + "/ktx2/cube-" + std::string(row.name) + ".ktx2", failure);
    }
    SaveFailure failure;
    // A single-face chain with no key-value entries, as the plain-texture seed.
    SaveTextureBytes(EncodeKtx2Cube(SmallChain(1), GpuTexelFormat::kRg16f, {}),
                     folder + "/ktx2/plain-rg16f.ktx2", failure);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SEED_FOLDER\n", argv[0]);
        return 64;
    }
    const std::string folder = argv[1];
    // One gradient is the source of every HDR and OpenEXR seed.
    const PixmapRef pixels = Gradient(16, 8);
    {
        // Each block closes its file when the stream or writer goes out of scope, before the next
        // seed starts.
        auto stream = OpenCStream(folder + "/hdr/rle.hdr", "wb");
        SaveFailure failure;
        EncodeHdr(*pixels, *stream, failure);
    }
    {
        auto stream = OpenCStream(folder + "/hdr/flat.hdr", "wb");
        // The resolution line promises 2 rows of 4 pixels, so exactly eight RGBE quads follow with
        // no run-length coding.
        const std::string header = "#?RGBE\nEXPOSURE=1.0\n\n-Y 2 +X 4\n";
        stream->Write(header.data(), header.size());
        for (int i = 0; i < 8; ++i) {
            // Only the first byte changes, from 0 to 224 in steps of 32, so each pixel is
            // distinct.
            const unsigned char rgbe[4] = {static_cast<unsigned char>(32 * i), 128, 200, 129};
            stream->Write(rgbe, 4);
        }
    }
    const std::vector<Imf::Rgba> rgba = AsRgba(*pixels);
    {
        Imf::RgbaOutputFile file((folder + "/exr/scanline-zip-rgba.exr").c_str(), 16, 8,
                                 Imf::WRITE_RGBA, 1, Imath::V2f(0, 0), 1, Imf::INCREASING_Y,
                                 Imf::ZIP_COMPRESSION);
        // Strides are in Rgba elements: 1 per pixel and 16 per row, matching the packing from
        // AsRgba.
        file.setFrameBuffer(rgba.data(), 1, 16);
        file.writePixels(8);
    }
    {
        // WRITE_Y stores only luminance, taken from the same RGBA buffer.
        Imf::RgbaOutputFile file((folder + "/exr/scanline-rle-grey.exr").c_str(), 16, 8,
                                 Imf::WRITE_Y, 1, Imath::V2f(0, 0), 1, Imf::INCREASING_Y,
                                 Imf::RLE_COMPRESSION);
        file.setFrameBuffer(rgba.data(), 1, 16);
        file.writePixels(8);
    }
    {
        // Tiles of 8 x 4 cover the 16 x 8 image as two tiles across and two down.
        Imf::TiledRgbaOutputFile file((folder + "/exr/tiled-piz-rgb.exr").c_str(), 16, 8, 8, 4,
                                      Imf::ONE_LEVEL, Imf::ROUND_DOWN, Imf::WRITE_RGB, 1,
                                      Imath::V2f(0, 0), 1, Imf::INCREASING_Y, Imf::PIZ_COMPRESSION);
        file.setFrameBuffer(rgba.data(), 1, 16);
        file.writeTiles(0, file.numXTiles() - 1, 0, file.numYTiles() - 1);
    }
    {
        Imf::Header header(16, 8);
        header.compression() = Imf::PXR24_COMPRESSION;
        Imf::FrameBuffer frame;
        const char* names[3] = {"R", "G", "B"};
        for (int c = 0; c < 3; ++c) {
            header.channels().insert(names[c], Imf::Channel(Imf::FLOAT));
            // The slice reads the float pixmap in place: channel c sits 4c bytes into each pixel,
            // pixels are 16 bytes apart and rows a pitch apart, so any row padding is skipped.
            frame.insert(names[c],
                         Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(pixels->pixels) + 4 * c, 16,
                                    static_cast<size_t>(pixels->pitch)));
        }
        Imf::OutputFile file((folder + "/exr/scanline-pxr24-float.exr").c_str(), header);
        file.setFrameBuffer(frame);
        file.writePixels(8);
    }
    WriteKtx2Seeds(folder);
    return 0;
}
