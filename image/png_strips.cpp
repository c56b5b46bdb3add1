// The PNG encoder on many threads. The caller's thread writes the chunks
// (signature, IHDR, the XMP's iTXt, one IDAT per strip, IEND) and asks the
// feed for each strip's rows; helpers take the strips whose rows are there,
// in order, filter and deflate them, and hand back their bytes and Adler-32,
// which the caller joins in order into the zlib stream's header, blocks and
// check value. At most a few strips per helper wait to be written, so the
// memory held is a few strips' worth whatever the image's size.
#include "image/png_strips.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "image/png_filter_choice.h"
#include "image/png_rows.h"

namespace {

constexpr size_t kWindowBytes = 32 * 1024;  // deflate's window: a strip's priming
constexpr int kStripsWaitingPerHelper = 4;  // strips deflated ahead of the writer

// PNG's filter type on one row: out gets the filter byte, then row_bytes bytes.
// above is the row before (all zeros for the first).
void FilterRow(PngRowFilter filter, const uint8_t* row, const uint8_t* above, size_t row_bytes,
               unsigned bpp, uint8_t* out) {
    out[0] = static_cast<uint8_t>(filter);
    uint8_t* const to = out + 1;
    switch (filter) {
        case PngRowFilter::kNone:
            std::memcpy(to, row, row_bytes);
            break;
        case PngRowFilter::kSub:
            for (size_t i = 0; i < row_bytes; ++i) {
                to[i] = static_cast<uint8_t>(row[i] - (i >= bpp ? row[i - bpp] : 0));
            }
            break;
        case PngRowFilter::kUp:
            for (size_t i = 0; i < row_bytes; ++i) {
                to[i] = static_cast<uint8_t>(row[i] - above[i]);
            }
            break;
        case PngRowFilter::kAverage:
            for (size_t i = 0; i < row_bytes; ++i) {
                const unsigned a = i >= bpp ? row[i - bpp] : 0;
                to[i] = static_cast<uint8_t>(row[i] - ((a + above[i]) >> 1));
            }
            break;
        case PngRowFilter::kPaeth:
            for (size_t i = 0; i < row_bytes; ++i) {
                const int a = i >= bpp ? row[i - bpp] : 0;
                const int b = above[i];
                const int c = i >= bpp ? above[i - bpp] : 0;
                const int pa = std::abs(b - c);
                const int pb = std::abs(a - c);
                const int pc = std::abs(b - c + a - c);
                const int predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                to[i] = static_cast<uint8_t>(row[i] - predicted);
            }
            break;
    }
}

// One strip as the writer takes it.
struct DeflatedStrip {
    std::vector<uint8_t> bytes;  // its deflate blocks
    uLong adler = 1;             // of its filtered bytes
    size_t filtered = 0;         // how many
    bool done = false;
};

// The image cut into strips of whole rows.
struct StripPlan {
    const PngFileRows* layout;
    int level;
    int rows_per_strip;
    int strips;
    unsigned allowed;  // the filters the choice may take

    int Begin(int strip) const { return strip * rows_per_strip; }
    int End(int strip) const {
        return std::min(static_cast<int>(layout->height), (strip + 1) * rows_per_strip);
    }
};

// A helper's own deflater and buffers, reused from strip to strip.
class StripDeflater {
  public:
    explicit StripDeflater(const StripPlan& plan) : plan_(plan) {
        const size_t row_bytes = plan.layout->row_bytes;
        made_.resize(2 * row_bytes);
        zeros_.assign(row_bytes, 0);
        ready_ = deflateInit2(&stream_, plan.level, Z_DEFLATED, -15, 8, Z_FILTERED) == Z_OK;
    }
    ~StripDeflater() {
        if (ready_) {
            deflateEnd(&stream_);
        }
    }
    StripDeflater(const StripDeflater&) = delete;
    StripDeflater& operator=(const StripDeflater&) = delete;

    // Strip's blocks into out; false when zlib had no memory.
    bool Deflate(int strip, DeflatedStrip& out) {
        if (!ready_ || deflateReset(&stream_) != Z_OK) {
            return false;
        }
        const size_t filtered_row = plan_.layout->row_bytes + 1;
        const int begin = plan_.Begin(strip);
        const int end = plan_.End(strip);
        // The rows before the strip whose filtered bytes fill the window.
        const int primed_rows =
            std::min(begin, static_cast<int>((kWindowBytes + filtered_row - 1) / filtered_row));
        Filter(begin - primed_rows, end);
        const size_t primed = static_cast<size_t>(primed_rows) * filtered_row;
        const size_t window = std::min(primed, kWindowBytes);
        if (window > 0 && deflateSetDictionary(&stream_, filtered_.data() + primed - window,
                                               static_cast<uInt>(window)) != Z_OK) {
            return false;
        }
        const uint8_t* input = filtered_.data() + primed;
        out.filtered = filtered_.size() - primed;
        out.adler = adler32_z(1, input, out.filtered);
        return Compress(input, out.filtered, strip + 1 == plan_.strips, out.bytes);
    }

  private:
    // Rows begin .. end - 1 filtered, one after another, into filtered_.
    void Filter(int begin, int end) {
        const PngFileRows& layout = *plan_.layout;
        const size_t row_bytes = layout.row_bytes;
        filtered_.resize(static_cast<size_t>(end - begin) * (row_bytes + 1));
        const uint8_t* above =
            begin > 0
                ? PngRowSamples(layout, begin - 1, made_.data() + row_bytes * ((begin - 1) % 2))
                : zeros_.data();
        uint8_t* out = filtered_.data();
        for (int y = begin; y < end; ++y) {
            const uint8_t* row = PngRowSamples(layout, y, made_.data() + row_bytes * (y % 2));
            const PngRowFilter filter =
                ChoosePngRowFilter(row, above, row_bytes, layout.bytes_per_pixel, plan_.allowed);
            FilterRow(filter, row, above, row_bytes, layout.bytes_per_pixel, out);
            out += row_bytes + 1;
            above = row;
        }
    }

    // The blocks of size bytes at input, ended with a sync flush, or with the
    // stream's end when last.
    bool Compress(const uint8_t* input, size_t size, bool last, std::vector<uint8_t>& out) {
        out.resize(deflateBound(&stream_, static_cast<uLong>(size)) + 64);
        stream_.next_in = const_cast<Bytef*>(input);
        stream_.avail_in = static_cast<uInt>(size);
        size_t written = 0;
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            stream_.next_out = out.data() + written;
            stream_.avail_out = static_cast<uInt>(out.size() - written);
            const int result = deflate(&stream_, flush);
            written = out.size() - stream_.avail_out;
            if (result == Z_STREAM_END || (result == Z_OK && !last && stream_.avail_out > 0)) {
                break;
            }
            if (result != Z_OK && result != Z_BUF_ERROR) {
                return false;
            }
            out.resize(out.size() * 2);
        }
        out.resize(written);
        return true;
    }

    const StripPlan& plan_;
    z_stream stream_{};
    bool ready_ = false;
    std::vector<uint8_t> made_;      // two rows of the file's samples, for row y in half y % 2
    std::vector<uint8_t> zeros_;     // the row above the first
    std::vector<uint8_t> filtered_;  // the priming rows, then the strip's
};

// What the caller's thread and the helpers share, under turn.
struct StripLedger {
    std::mutex turn;
    std::condition_variable changed;  // a strip opened or deflated, or the work stopped
    std::vector<DeflatedStrip> strips;
    int opened = 0;  // strips whose rows are there
    int taken = 0;   // strips a helper has begun
    bool stopped = false;
    bool out_of_memory = false;
};

void HelpDeflate(const StripPlan& plan, StripLedger& ledger) {
    StripDeflater deflater(plan);
    std::unique_lock lock(ledger.turn);
    for (;;) {
        ledger.changed.wait(lock, [&] { return ledger.stopped || ledger.taken < ledger.opened; });
        if (ledger.stopped) {
            return;
        }
        const int strip = ledger.taken++;
        lock.unlock();
        DeflatedStrip made;
        const bool deflated = deflater.Deflate(strip, made);
        lock.lock();
        if (!deflated) {
            ledger.out_of_memory = true;
            ledger.stopped = true;
        } else {
            made.done = true;
            ledger.strips[static_cast<size_t>(strip)] = std::move(made);
        }
        ledger.changed.notify_all();
    }
}

// The helpers, stopped and joined however the caller leaves.
class StripHelpers {
  public:
    StripHelpers(const StripPlan& plan, StripLedger& ledger, int count) : ledger_(ledger) {
        for (int i = 0; i < count; ++i) {
            try {
                helpers_.emplace_back([&plan, &ledger] { HelpDeflate(plan, ledger); });
            } catch (const std::system_error&) {
                break;  // no more threads to be had
            }
        }
    }
    ~StripHelpers() {
        {
            const std::lock_guard lock(ledger_.turn);
            ledger_.stopped = true;
        }
        ledger_.changed.notify_all();
        for (std::thread& helper : helpers_) {
            helper.join();
        }
    }
    StripHelpers(const StripHelpers&) = delete;
    StripHelpers& operator=(const StripHelpers&) = delete;
    int Count() const { return static_cast<int>(helpers_.size()); }

  private:
    StripLedger& ledger_;
    std::vector<std::thread> helpers_;
};

void PutBigEndian(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

// The chunks onto the stream; the first write that fails is kept.
class ChunkWriter {
  public:
    explicit ChunkWriter(TStream& stream) : stream_(stream) {}

    bool Failed() const { return failed_; }
    int Errno() const { return errno_; }

    void Raw(const void* data, size_t size) {
        if (!failed_ && stream_.Write(data, size) != size) {
            failed_ = true;
            errno_ = errno;
        }
    }

    // A chunk of type whose data is the parts one after another.
    void Chunk(const char* type, std::initializer_list<std::span<const uint8_t>> parts) {
        size_t size = 0;
        for (const auto& part : parts) {
            size += part.size();
        }
        uint8_t head[8];
        PutBigEndian(head, static_cast<uint32_t>(size));
        std::memcpy(head + 4, type, 4);
        Raw(head, sizeof head);
        uLong crc = crc32_z(0, head + 4, 4);
        for (const auto& part : parts) {
            Raw(part.data(), part.size());
            crc = crc32_z(crc, part.data(), part.size());
        }
        uint8_t tail[4];
        PutBigEndian(tail, static_cast<uint32_t>(crc));
        Raw(tail, sizeof tail);
    }

  private:
    TStream& stream_;
    bool failed_ = false;
    int errno_ = 0;
};

// The signature, IHDR and the XMP's iTXt (uncompressed, no language), as the
// one-stream encoder writes them.
void WriteHead(ChunkWriter& writer, const PngFileRows& layout, std::string_view xmp) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    writer.Raw(kSignature, sizeof kSignature);
    uint8_t header[13] = {};
    PutBigEndian(header, layout.width);
    PutBigEndian(header + 4, layout.height);
    header[8] = static_cast<uint8_t>(layout.bits);
    header[9] = static_cast<uint8_t>(layout.colour_type);
    writer.Chunk("IHDR", {header});
    if (!xmp.empty()) {
        static constexpr char kKeyword[] = "XML:com.adobe.xmp";
        // The keyword and its NUL, no compression (flag and method 0), an
        // empty language and translated keyword.
        static constexpr uint8_t kAfterKeyword[5] = {0, 0, 0, 0, 0};
        writer.Chunk(
            "iTXt",
            {std::span(reinterpret_cast<const uint8_t*>(kKeyword), sizeof kKeyword - 1),
             kAfterKeyword, std::span(reinterpret_cast<const uint8_t*>(xmp.data()), xmp.size())});
    }
}

// The zlib header for level, as zlib writes it for a 32 KiB window.
std::array<uint8_t, 2> ZlibHeader(int level) {
    const unsigned method = 0x78;
    const unsigned level_flags = level < 2 ? 0 : (level < 6 ? 1 : (level == 6 ? 2 : 3));
    unsigned flags = level_flags << 6;
    flags += 31 - (method * 256 + flags) % 31;
    return {static_cast<uint8_t>(method), static_cast<uint8_t>(flags)};
}

}  // namespace

bool EncodePngInStrips(const TPixmap& pixmap, const PngEncoding& encoding, TStream& stream,
                       SaveFailure& failure, std::string_view xmp) {
    failure = {};
    PngFileRows layout = PlanPngRows(pixmap, encoding);
    layout.in_place = layout.in_place && !layout.swap_red_blue;  // BGR is made, not swapped
    if (layout.width == 0 || layout.height == 0 || layout.width > PNG_USER_WIDTH_MAX ||
        layout.height > PNG_USER_HEIGHT_MAX || (encoding.bits != 8 && encoding.bits != 16)) {
        failure = {SaveFailure::kRefused, 0};
        return false;
    }
    const int level = std::min(std::max(encoding.compression, 1), 9);
    const size_t filtered_row = layout.row_bytes + 1;
    StripPlan plan{&layout, level,
                   static_cast<int>(std::max<size_t>(1, kPngStripBytes / filtered_row)), 0,
                   PngFiltersAllowed(layout.width, layout.height)};
    plan.strips = static_cast<int>((layout.height + plan.rows_per_strip - 1) / plan.rows_per_strip);

    ChunkWriter writer(stream);
    WriteHead(writer, layout, xmp);
    StripLedger ledger;
    ledger.strips.resize(static_cast<size_t>(plan.strips));
    const int threads = std::max(1, std::min(encoding.threads, plan.strips));
    // One thread deflates on the caller's; more deflate on helpers while the
    // caller asks for rows and writes.
    std::optional<StripDeflater> own;
    if (threads == 1) {
        own.emplace(plan);
    }
    StripHelpers helpers(plan, ledger, threads == 1 ? 0 : threads);
    if (threads > 1 && helpers.Count() == 0) {
        own.emplace(plan);
    }
    const int waiting = kStripsWaitingPerHelper * std::max(1, helpers.Count());
    const std::array<uint8_t, 2> header = ZlibHeader(level);
    uLong adler = 1;
    int written = 0;
    while (written < plan.strips && !writer.Failed()) {
        if (ledger.opened < plan.strips && ledger.opened < written + waiting) {
            const int strip = ledger.opened;
            if (encoding.feed != nullptr) {
                encoding.feed->AwaitRows(plan.End(strip));
            }
            if (own) {
                DeflatedStrip& made = ledger.strips[static_cast<size_t>(strip)];
                if (!own->Deflate(strip, made)) {
                    failure = {SaveFailure::kRefused, ENOMEM};
                    return false;
                }
                made.done = true;
            }
            const std::lock_guard lock(ledger.turn);
            ++ledger.opened;
            ledger.changed.notify_all();
            if (!ledger.strips[static_cast<size_t>(written)].done) {
                continue;  // open more while the helpers deflate
            }
        }
        DeflatedStrip strip;
        {
            std::unique_lock lock(ledger.turn);
            ledger.changed.wait(lock, [&] {
                return ledger.stopped || ledger.strips[static_cast<size_t>(written)].done;
            });
            if (ledger.out_of_memory) {
                failure = {SaveFailure::kRefused, ENOMEM};
                return false;
            }
            strip = std::move(ledger.strips[static_cast<size_t>(written)]);
        }
        adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.filtered));
        const bool first = written == 0;
        const bool last = written + 1 == plan.strips;
        uint8_t check[4];
        PutBigEndian(check, static_cast<uint32_t>(adler));
        writer.Chunk("IDAT", {std::span<const uint8_t>(header.data(), first ? 2 : 0), strip.bytes,
                              std::span<const uint8_t>(check, last ? 4 : 0)});
        ++written;
    }
    writer.Chunk("IEND", {});
    if (writer.Failed()) {
        failure = {SaveFailure::kWriteFailed, writer.Errno()};
        return false;
    }
    return true;
}
