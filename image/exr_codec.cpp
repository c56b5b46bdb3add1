// The OpenEXR codec: the library reads from and writes to memory through two
// small stream classes of ours, and converts every channel to the float slices
// of our pixmap itself, so float data stays float and half data widens exactly.
#include "image/exr_codec.h"

#include <Imath/half.h>
#include <OpenEXR/Iex.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfIO.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

// Tiles are read whole: larger than this on a side is no file a tool wrote,
// and would let a header make the library allocate gigabytes for one tile.
constexpr int kMaxTileSide = 8192;

// Rows narrowed to half floats at a time by the writer.
constexpr int kStripRows = 64;

class MemoryInput : public Imf::IStream {
  public:
    MemoryInput(const uint8_t* data, size_t size)
        : Imf::IStream(kFileNameInReason), data_(data), size_(size) {}
    bool read(char c[], int n) override {
        if (n < 0 || size_ - position_ < static_cast<size_t>(n)) {
            throw Iex::InputExc("the file ends early");
        }
        std::memcpy(c, data_ + position_, static_cast<size_t>(n));
        position_ += static_cast<size_t>(n);
        return position_ < size_;
    }
    uint64_t tellg() override { return position_; }
    void seekg(uint64_t position) override {
        position_ = static_cast<size_t>(std::min<uint64_t>(position, size_));
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

class MemoryOutput : public Imf::OStream {
  public:
    MemoryOutput() : Imf::OStream("output") {}
    void write(const char c[], int n) override {
        if (position_ + static_cast<size_t>(n) > bytes_.size()) {
            bytes_.resize(position_ + static_cast<size_t>(n));
        }
        std::memcpy(bytes_.data() + position_, c, static_cast<size_t>(n));
        position_ += static_cast<size_t>(n);
    }
    uint64_t tellp() override { return position_; }
    void seekp(uint64_t position) override { position_ = static_cast<size_t>(position); }
    const std::string& Bytes() const { return bytes_; }

  private:
    std::string bytes_;
    size_t position_ = 0;
};

// The library's message as one line.
std::string OneLine(const char* message) {
    std::string line = message;
    std::replace(line.begin(), line.end(), '\n', ' ');
    if (line.size() > 160) {
        line.resize(160);
    }
    return line;
}

// The limits the library itself checks on every header it reads, set once.
void SetLibraryLimits() {
    static const bool set = [] {
        Imf::Header::setMaxImageSize(kMaxImageSide, kMaxImageSide);
        Imf::Header::setMaxTileSize(kMaxTileSide, kMaxTileSide);
        return true;
    }();
    (void)set;
}

// The address OpenEXR takes as a slice's base: where pixel (0, 0) of the
// whole plane would be, given that the data window starts at (x0, y0).
char* SliceBase(const TPixmap& pixels, int x0, int y0, int channel) {
    const auto start = reinterpret_cast<intptr_t>(pixels.pixels);
    return reinterpret_cast<char*>(start - static_cast<intptr_t>(x0) * 16 -
                                   static_cast<intptr_t>(y0) * pixels.pitch + channel * 4);
}

uint32_t LittleEndian32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
           (uint32_t{bytes[3]} << 24);
}

// The bytes the library reads for a value of a fixed-size type, whatever size
// the file declares; 0 for a type of declared size.
size_t FixedValueBytes(const std::string& type) {
    static const std::pair<const char*, size_t> kSizes[] = {{"box2i", 16},
                                                            {"box2f", 16},
                                                            {"compression", 1},
                                                            {"lineOrder", 1},
                                                            {"float", 4},
                                                            {"int", 4},
                                                            {"double", 8},
                                                            {"v2f", 8},
                                                            {"v2i", 8},
                                                            {"v2d", 16},
                                                            {"v3f", 12},
                                                            {"v3i", 12},
                                                            {"v3d", 24},
                                                            {"tiledesc", 9},
                                                            {"envmap", 1},
                                                            {"m33f", 36},
                                                            {"m44f", 64},
                                                            {"m33d", 72},
                                                            {"m44d", 128},
                                                            {"timecode", 8},
                                                            {"rational", 8},
                                                            {"keycode", 28},
                                                            {"chromaticities", 32},
                                                            {"deepImageState", 1}};
    for (const auto& [name, bytes] : kSizes) {
        if (type == name) {
            return bytes;
        }
    }
    return 0;
}

// Where the library's reading of a channel list starting at position ends
// (entries of a name and 16 bytes, up to an empty name), or 0 past size.
size_t ChannelListEnd(const uint8_t* data, size_t size, size_t position) {
    while (position < size && data[position] != 0) {
        const void* end = std::memchr(data + position, 0, size - position);
        if (end == nullptr) {
            return 0;
        }
        position = static_cast<size_t>(static_cast<const uint8_t*>(end) - data) + 1 + 16;
    }
    return position < size ? position + 1 : 0;
}

// Walks the attributes of every header before the library sees them: the
// library allocates each attribute's value at the size its header claims, so
// a claim beyond the file's end (a small file asking for gigabytes) is
// refused here. Each attribute is a name and a type, both ended by a zero
// byte, a 4-byte size and the value; an empty name ends a header, and a
// multi-part file's headers end with an empty one.
bool HeadersFitTheFile(const uint8_t* data, size_t size) {
    constexpr uint32_t kMultiPart = 0x1000;
    if (size < 8) {
        return false;
    }
    const bool multi_part = (LittleEndian32(data + 4) & kMultiPart) != 0;
    size_t position = 8;
    const auto word = [&](size_t& at) {
        const void* end = at < size ? std::memchr(data + at, 0, size - at) : nullptr;
        if (end == nullptr) {
            return false;
        }
        at = static_cast<size_t>(static_cast<const uint8_t*>(end) - data) + 1;
        return true;
    };
    for (;;) {
        if (position >= size) {
            return false;
        }
        if (data[position] == 0) {  // an empty header: the list of headers is over
            return true;
        }
        for (;;) {
            if (position >= size) {
                return false;
            }
            if (data[position] == 0) {
                ++position;
                break;
            }
            const size_t type_start = [&] {
                size_t at = position;
                return word(at) ? at : size;
            }();
            if (!word(position) || !word(position) || size - position < 4) {
                return false;
            }
            const std::string type(reinterpret_cast<const char*>(data + type_start),
                                   position - type_start - 1);
            const uint32_t value_bytes = LittleEndian32(data + position);
            position += 4;
            if (value_bytes > size - position) {
                return false;
            }
            // The library reads these by their content, not their declared
            // size: the two must agree, or its walk and ours part ways.
            const size_t fixed = FixedValueBytes(type);
            if ((fixed != 0 && fixed != value_bytes) ||
                (type == "chlist" &&
                 ChannelListEnd(data, size, position) != position + value_bytes)) {
                return false;
            }
            position += value_bytes;
        }
        if (!multi_part) {
            return true;
        }
    }
}

bool DecodeFile(Imf::InputFile& file, TDeepImage& image, LoadFailure& failure) {
    const Imath::Box2i window = file.header().dataWindow();
    const long long width = static_cast<long long>(window.max.x) - window.min.x + 1;
    const long long height = static_cast<long long>(window.max.y) - window.min.y + 1;
    if (width < 1 || height < 1) {
        failure = {LoadFailure::kDamaged, "damaged OpenEXR data (an empty data window)"};
        return false;
    }
    if (!WithinImageLimits(width, height, BytesPerPixel(PIXEL_RGBA_FLOAT), failure)) {
        return false;
    }
    if (!file.isComplete()) {
        failure = {LoadFailure::kDamaged, "damaged OpenEXR data (the file ends early)"};
        return false;
    }
    const Imf::ChannelList& channels = file.header().channels();
    const bool colour =
        channels.findChannel("R") || channels.findChannel("G") || channels.findChannel("B");
    const bool grey = !colour && channels.findChannel("Y");
    if (channels.findChannel("RY") || channels.findChannel("BY")) {
        failure = {LoadFailure::kUnsupported,
                   "unsupported OpenEXR channels (luminance and chroma, Y RY BY)"};
        return false;
    }
    if (!colour && !grey) {
        failure = {LoadFailure::kUnsupported,
                   "unsupported OpenEXR channels (neither R, G, B nor Y)"};
        return false;
    }
    image.pixels = TPixmap::Create(static_cast<int>(width), static_cast<int>(height),
                                   PIXEL_RGBA_FLOAT, kRowAlignment);
    image.linear = true;
    image.alpha = channels.findChannel("A") != nullptr;
    image.bits = 16;
    for (auto it = channels.begin(); it != channels.end(); ++it) {
        if (it.channel().type != Imf::HALF) {
            image.bits = 32;
        }
    }
    const TPixmap& pixels = *image.pixels;
    Imf::FrameBuffer frame;
    const auto slice = [&](int channel, double fill) {
        return Imf::Slice(Imf::FLOAT, SliceBase(pixels, window.min.x, window.min.y, channel), 16,
                          static_cast<size_t>(pixels.pitch), 1, 1, fill);
    };
    if (grey) {
        frame.insert("Y", slice(0, 0.0));
    } else {
        frame.insert("R", slice(0, 0.0));
        frame.insert("G", slice(1, 0.0));
        frame.insert("B", slice(2, 0.0));
    }
    frame.insert("A", slice(3, 1.0));
    file.setFrameBuffer(frame);
    file.readPixels(window.min.y, window.max.y);
    if (grey) {
        for (int y = 0; y < pixels.height; ++y) {
            float* row = FloatPixel(pixels, 0, y);
            for (int x = 0; x < pixels.width; ++x) {
                row[4 * x + 1] = row[4 * x + 2] = row[4 * x];
            }
        }
    }
    return true;
}

}  // namespace

bool IsExrData(const uint8_t* data, size_t size) {
    return size >= 4 && data[0] == 0x76 && data[1] == 0x2F && data[2] == 0x31 && data[3] == 0x01;
}

bool DecodeExr(const uint8_t* data, size_t size, TDeepImage& image, LoadFailure& failure) {
    SetLibraryLimits();
    if (!HeadersFitTheFile(data, size)) {
        failure = {LoadFailure::kDamaged,
                   "damaged OpenEXR data (the header ends early or claims more than the file "
                   "holds)"};
        return false;
    }
    try {
        MemoryInput input(data, size);
        Imf::InputFile file(input);
        if (DecodeFile(file, image, failure)) {
            return true;
        }
    } catch (const std::bad_alloc&) {
        failure = {LoadFailure::kTooLarge, "image too large (out of memory)"};
    } catch (const std::exception& error) {
        failure = {LoadFailure::kDamaged, "damaged OpenEXR data (" + OneLine(error.what()) + ")"};
    }
    image.pixels.reset();
    return false;
}

bool EncodeExr(const TPixmap& pixels, bool alpha, TStream& stream, SaveFailure& failure) {
    failure = {};
    MemoryOutput output;
    try {
        // The library writes half channels only from half slices: the floats
        // are narrowed a strip of rows at a time.
        const int channels = alpha ? 4 : 3;
        Imf::Header header(pixels.width, pixels.height);
        header.compression() = Imf::ZIP_COMPRESSION;
        const char* names[4] = {"R", "G", "B", "A"};
        for (int c = 0; c < channels; ++c) {
            header.channels().insert(names[c], Imf::Channel(Imf::HALF));
        }
        Imf::OutputFile file(output, header);
        const size_t row_halves = static_cast<size_t>(pixels.width) * channels;
        std::vector<half> strip(row_halves * kStripRows);
        for (int y0 = 0; y0 < pixels.height; y0 += kStripRows) {
            const int rows = std::min(kStripRows, pixels.height - y0);
            for (int y = 0; y < rows; ++y) {
                const float* in = FloatPixel(pixels, 0, y0 + y);
                half* out = strip.data() + static_cast<size_t>(y) * row_halves;
                for (int x = 0; x < pixels.width; ++x) {
                    for (int c = 0; c < channels; ++c) {
                        out[static_cast<size_t>(x) * channels + c] = half(in[4 * x + c]);
                    }
                }
            }
            // Row y0 of the file is the strip's first row.
            const auto origin =
                reinterpret_cast<intptr_t>(strip.data()) -
                static_cast<intptr_t>(y0) * static_cast<intptr_t>(row_halves * sizeof(half));
            Imf::FrameBuffer frame;
            for (int c = 0; c < channels; ++c) {
                frame.insert(
                    names[c],
                    Imf::Slice(Imf::HALF, reinterpret_cast<char*>(origin) + c * sizeof(half),
                               channels * sizeof(half), row_halves * sizeof(half)));
            }
            file.setFrameBuffer(frame);
            file.writePixels(rows);
        }
    } catch (const std::exception&) {
        failure = {SaveFailure::kRefused, 0};
        return false;
    }
    const std::string& bytes = output.Bytes();
    if (stream.Write(bytes.data(), bytes.size()) != bytes.size()) {
        failure = {SaveFailure::kWriteFailed, errno};
        return false;
    }
    return true;
}

bool EncodeExrImage(const TPixmap& pixels, const TEncodeRequest& request, TStream& stream,
                    SaveFailure& failure) {
    return EncodeExr(pixels, request.alpha, stream, failure);
}
