// The stream job's steps: the header, the two sides at each plane's size, the
// plans once, the output opened, then the frames through three stages (read,
// convert on every job's thread, write) joined by queues of a few buffers
// that go round, so the memory is the same for ten frames or ten thousand.
#include "engine/stream_job.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "engine/parallel_pass.h"
#include "engine/stream_plan.h"
#include "image/output_file.h"
#include "image/save_failure.h"
#include "image/y4m_stream.h"
#include "projection/view_projections.h"

namespace {

// Buffers in each queue: one being filled, one waiting, one being emptied.
constexpr int kBuffersInFlight = 3;

using Frame = std::vector<uint8_t>;

// A queue of frames between two stages; Close ends it for the taker once
// empty, and Stop for both sides at once.
class FrameQueue {
  public:
    void Put(Frame frame) {
        const std::lock_guard<std::mutex> lock(mutex_);
        frames_.push_back(std::move(frame));
        ready_.notify_one();
    }
    // The next frame, or nothing once closed and empty, or stopped.
    std::optional<Frame> Take() {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return stopped_ || closed_ || !frames_.empty(); });
        if (stopped_ || frames_.empty()) {
            return std::nullopt;
        }
        Frame frame = std::move(frames_.front());
        frames_.erase(frames_.begin());
        return frame;
    }
    void Close() {
        const std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        ready_.notify_all();
    }
    void Stop() {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        ready_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<Frame> frames_;
    bool closed_ = false;
    bool stopped_ = false;
};

// A side of the conversion at the luma plane's size, before its planes.
struct Side {
    bool panorama = true;
    ViewFrame frame;
};

// The plane side of side for a plane of format.
PlaneSide PlaneSideOf(const Side& side, const FramePlane& plane) {
    PlaneSide made;
    made.panorama = side.panorama;
    made.frame = side.frame;
    made.frame.width = plane.width;
    made.frame.height = plane.height;
    made.shift_x = plane.shift_x;
    made.shift_y = plane.shift_y;
    return made;
}

Status BadInput(const StreamJob& job, const std::string& detail) {
    return {Status::kBadInput, job.input_name, detail};
}

// The source side of frames of format: a panorama, a view in its frame, or a
// 2:1 frame's panorama when left to auto.
Status SourceSide(const StreamJob& job, const FrameFormat& format, Side& side) {
    switch (job.from.kind) {
        case JobProjection::kView:
            side.panorama = false;
            side.frame = FrameOf(job.from.view, format.width, format.height, job.from.fov);
            return {};
        case JobProjection::kPanorama:
            side.frame.width = format.width;
            side.frame.height = format.height;
            return {};
        case JobProjection::kAuto:
            if (format.width == 2 * format.height) {
                side.frame.width = format.width;
                side.frame.height = format.height;
                return {};
            }
            return BadInput(job, "frames of " + std::to_string(format.width) + " x " +
                                     std::to_string(format.height) +
                                     " are no 2:1 panorama; name what they show with --from");
        default:
            break;
    }
    return BadInput(job, "a stream's frames are a panorama or a view, not a cube map");
}

// The side made, and the format of its frames.
Status TargetSide(const StreamJob& job, const FrameFormat& source, Side& side, FrameFormat& made) {
    const int width = job.width > 0 ? job.width : source.width;
    if (job.to.IsPanorama()) {
        side.frame.width = std::max(2, width / 2 * 2);
        side.frame.height = side.frame.width / 2;
    } else if (job.to.IsView()) {
        side.panorama = false;
        const int height = job.to.height > 0 ? job.to.height : width;
        side.frame = FrameOf(job.to.view, width, height, job.to.fov);
    } else {
        return {Status::kBadOptions, job.output_name,
                "a stream's frames are made as a panorama or a view, not a cube map"};
    }
    made = source.Resized(side.frame.width, side.frame.height);
    const std::string mistake = FrameSizeMistake(made);
    if (!mistake.empty()) {
        return {Status::kBadOptions, job.output_name, "the frames made: " + mistake};
    }
    return {};
}

// Where each plane starts in a frame.
std::vector<size_t> PlaneOffsets(const FrameFormat& format) {
    std::vector<size_t> offsets;
    size_t at = 0;
    for (int i = 0; i < format.PlaneCount(); ++i) {
        offsets.push_back(at);
        at += format.PlaneBytes(i);
    }
    return offsets;
}

// The frames' conversion: a plan for each distinct plane geometry.
class FrameConversion {
  public:
    FrameConversion(const Side& from, const Side& to, const FrameFormat& source,
                    const FrameFormat& made, const SamplingOptions& sampling, int jobs)
        : source_(source),
          made_(made),
          jobs_(jobs),
          source_offsets_(PlaneOffsets(source)),
          made_offsets_(PlaneOffsets(made)) {
        for (int i = 0; i < source.PlaneCount(); ++i) {
            const FramePlane in = source.Plane(i);
            const FramePlane out = made.Plane(i);
            // Planes of one geometry share a plan (U and V, or R, G and B).
            const bool same = i > 0 && in.width == source.Plane(i - 1).width &&
                              in.height == source.Plane(i - 1).height &&
                              in.shift_x == source.Plane(i - 1).shift_x &&
                              in.shift_y == source.Plane(i - 1).shift_y;
            if (!same) {
                plans_.push_back(std::make_unique<PlanePlan>(PlaneSideOf(from, in),
                                                             PlaneSideOf(to, out), sampling, jobs));
            }
            plane_plan_.push_back(plans_.back().get());
            rows_before_.push_back(total_rows_);
            total_rows_ += out.height;
        }
    }

    long long ExplicitPixels() const {
        long long count = 0;
        for (const auto& plan : plans_) {
            count += plan->ExplicitPixels();
        }
        return count;
    }

    void Convert(const Frame& in, Frame& out) const {
        out.resize(made_.FrameBytes());
        RunInRowStrips(total_rows_, jobs_, [&](int row_begin, int row_end) {
            for (int plane = 0; plane < static_cast<int>(plane_plan_.size()); ++plane) {
                const int first = rows_before_[static_cast<size_t>(plane)];
                const int end = first + made_.Plane(plane).height;
                const int begin = std::max(row_begin, first);
                const int stop = std::min(row_end, end);
                if (begin < stop) {
                    ConvertRows(plane, in, out, begin - first, stop - first);
                }
            }
        });
    }

  private:
    void ConvertRows(int plane, const Frame& in, Frame& out, int row_begin, int row_end) const {
        const PlanePlan& plan = *plane_plan_[static_cast<size_t>(plane)];
        const int black = made_.Plane(plane).black;
        const int most = (1 << source_.bits) - 1;
        const uint8_t* from = in.data() + source_offsets_[static_cast<size_t>(plane)];
        uint8_t* to = out.data() + made_offsets_[static_cast<size_t>(plane)];
        if (source_.SampleBytes() == 1) {
            plan.Apply(from, to, row_begin, row_end, black, most);
        } else {
            // Samples of two bytes, little-endian as the stream holds them (and the host).
            plan.Apply(reinterpret_cast<const uint16_t*>(from), reinterpret_cast<uint16_t*>(to),
                       row_begin, row_end, black, most);
        }
    }

    FrameFormat source_;
    FrameFormat made_;
    int jobs_;
    std::vector<size_t> source_offsets_;
    std::vector<size_t> made_offsets_;
    std::vector<std::unique_ptr<PlanePlan>> plans_;
    std::vector<const PlanePlan*> plane_plan_;
    std::vector<int> rows_before_;
    int total_rows_ = 0;
};

// The output: a file written beside its name and renamed in once whole, or
// the caller's stream.
class StreamOutput {
  public:
    Status Open(const StreamJob& job) {
        if (!job.output_file.empty()) {
            SaveFailure failure;
            if (!file_.Open(job.output_file, failure)) {
                return StatusOfLine(Status::kCannotWrite, job.output_name,
                                    DescribeSaveFailure(job.output_name, failure));
            }
            stream_ = &file_.Stream();
            return {};
        }
        std::FILE* opened = job.open_stream ? job.open_stream() : nullptr;
        if (opened == nullptr) {
            return {Status::kCannotWrite, job.output_name, "cannot be opened for writing"};
        }
        own_ = std::make_unique<TCStream>(opened);
        stream_ = own_.get();
        return {};
    }
    TStream& Stream() { return *stream_; }
    // The bytes handed over for good: the file renamed in, the stream flushed.
    Status Commit(const std::string& name) {
        if (own_ != nullptr) {
            if (!(own_->Flush() && own_->Close())) {
                return {Status::kCannotWrite, name, "the stream did not take every byte"};
            }
            return {};
        }
        SaveFailure failure;
        if (!file_.Commit(failure)) {
            return StatusOfLine(Status::kCannotWrite, name, DescribeSaveFailure(name, failure));
        }
        return {};
    }

  private:
    TOutputFile file_;
    std::unique_ptr<TCStream> own_;
    TStream* stream_ = nullptr;
};

// "the stream ends inside frame 11: the 10 whole frames before it are converted".
std::string CutLine(long long frames) {
    return "the stream ends inside frame " + std::to_string(frames + 1) + ": the " +
           std::to_string(frames) + (frames == 1 ? " whole frame" : " whole frames") +
           " before it " + (frames == 1 ? "is" : "are") + " converted";
}

}  // namespace

Status RunStreamJob(const StreamJob& job, StreamCounts& counts) {
    FrameStreamFormat source;
    source.y4m = job.y4m;
    if (job.y4m) {
        const std::string refusal = ReadY4mHeader(*job.input, source);
        if (!refusal.empty()) {
            return BadInput(job, refusal);
        }
    } else {
        source.frame = job.raw_format;
        const std::string mistake = FrameSizeMistake(source.frame);
        if (!mistake.empty()) {
            return BadInput(job, mistake);
        }
    }
    Side from;
    Side to;
    FrameStreamFormat made = source;
    Status status = SourceSide(job, source.frame, from);
    if (status.Ok()) {
        status = TargetSide(job, source.frame, to, made.frame);
    }
    if (!status.Ok()) {
        return status;
    }
    const int jobs = std::max(1, job.jobs);
    const int32_t plan_start = MillisecondClock();
    const FrameConversion conversion(from, to, source.frame, made.frame, job.sampling, jobs);
    counts.plan_milliseconds = WrappingDifference(MillisecondClock(), plan_start);
    counts.explicit_pixels = conversion.ExplicitPixels();

    StreamOutput output;
    status = output.Open(job);
    if (!status.Ok()) {
        return status;
    }
    const std::string header = made.y4m ? Y4mHeaderLine(made) : "";
    bool write_failed = output.Stream().Write(header.data(), header.size()) != header.size();

    // Read, convert, write: each stage hands its buffer on and takes an empty
    // one back, kBuffersInFlight in each ring.
    FrameQueue read_empty, read_full, made_empty, made_full;
    for (int i = 0; i < kBuffersInFlight; ++i) {
        read_empty.Put(Frame());
        made_empty.Put(Frame());
    }
    FrameRead ending = FrameRead::kEnded;
    std::string damage;
    std::thread reader([&] {
        while (std::optional<Frame> frame = read_empty.Take()) {
            const FrameRead read = ReadFrame(*job.input, source, *frame, damage);
            if (read != FrameRead::kWhole) {
                ending = read;
                break;
            }
            read_full.Put(std::move(*frame));
        }
        read_full.Close();
    });
    long long written = 0;
    std::thread writer([&] {
        while (std::optional<Frame> frame = made_full.Take()) {
            if (!write_failed && !WriteFrame(output.Stream(), made, *frame)) {
                write_failed = true;
                // Nothing more can go out: the other stages stop.
                read_empty.Stop();
                read_full.Stop();
                made_empty.Stop();
            }
            if (!write_failed) {
                ++written;
            }
            made_empty.Put(std::move(*frame));
        }
    });
    while (std::optional<Frame> in = read_full.Take()) {
        std::optional<Frame> out = made_empty.Take();
        if (!out) {
            break;
        }
        conversion.Convert(*in, *out);
        made_full.Put(std::move(*out));
        read_empty.Put(std::move(*in));
    }
    made_full.Close();
    writer.join();
    read_empty.Stop();
    reader.join();
    counts.frames = written;
    counts.cut = ending == FrameRead::kCut;

    if (write_failed) {
        return {Status::kCannotWrite, job.output_name,
                "the frames could not all be written (" + std::to_string(written) +
                    " were); is the reader gone?"};
    }
    if (ending == FrameRead::kDamaged) {
        // A file is left as it was: nothing of this stream is renamed in.
        return BadInput(job, "frame " + std::to_string(written + 1) + ": " + damage);
    }
    const Status committed = output.Commit(job.output_name);
    if (!committed.Ok()) {
        return committed;
    }
    if (counts.cut) {
        return BadInput(job, CutLine(written));
    }
    return {};
}
