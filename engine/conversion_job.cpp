// The conversion's step list, the same for every pair of projections and
// every depth: open and load the source (its kind found from the file when the
// job leaves it to auto; refusals and warnings), create the result, the timed
// pass, save. What differs is the pass, chosen once as a plan in one place
// (RunPlannedPass), and the writer (8-bit, or deep):
//   exact     a cube map in any layout into a panorama with the exact
//             geometry: the vector row sampler, faces read in place; 8-bit
//             with the save beside the pass, begun while a cross still decodes
//   copy      a cube map into a cube map of its face size, or a panorama into
//             one of its size, unturned and one sample a pixel: each texel
//             copied as it is (faces renamed, the layout changed, the format)
//   nearest   a panorama into a cube map, nearest and unturned: the pixel
//   back      nearest each texel's centre, one arctangent per texel column
//   general   any other pair of a cube map, the panorama and the views (flat,
//             fisheye, eac, ...) and any sampling: the centred geometry,
//             filters, supersampling, turns (engine/sampled_pass.h)
// A job with a source in memory skips the opening and decoding; one with a
// result sink hands the result over where the save would write it. A job
// whose caller hears of progress or may cancel puts a watch over the pass's
// row strips (engine/parallel_pass.h); one whose caller does neither runs as
// it did before there were either.
#include "engine/conversion_job.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "engine/cropped_panorama_pass.h"
#include "engine/cube_faces.h"
#include "engine/deep_pass.h"
#include "engine/early_pass.h"
#include "engine/face_pass.h"
#include "engine/job_input.h"
#include "engine/layout_source.h"
#include "engine/load_prefault.h"
#include "engine/parallel_pass.h"
#include "engine/pixel_pass.h"
#include "engine/sampled_pass.h"
#include "image/gpano_xmp.h"
#include "image/loader.h"
#include "projection/view_rotation.h"

namespace {

enum class Plan { kExact, kCopy, kNearestBack, kGeneral };

Status CannotSave(const std::string& name, const SaveFailure& failure) {
    return StatusOfLine(Status::kCannotWrite, name, DescribeSaveFailure(name, failure));
}

// Raised through the save beside the pass once the job is cancelled, so the
// encoder gives up its file; caught by RunConversionJob.
struct JobCancelled {};

Status CancelledStatus(const ConversionJob& job) {
    return {Status::kCancelled, job.input_name, "cancelled"};
}

// The caller's progress and cancel, between the strips and the steps: told
// and asked one call at a time, the rows told never going back.
class JobWatch final : public StripWatch {
  public:
    explicit JobWatch(const JobEvents& events) : events_(events) {}

    bool StopBeforeStrip(int rows_finished, int rows_total) override {
        return Ask(rows_finished, rows_total);
    }

    void BeforePreparingStrip(int rows_finished, int rows_total) override {
        if (events_.progress == nullptr) {
            return;
        }
        const std::lock_guard<std::mutex> held(turn_);
        PhaseCount& growth = events_.progress->growth;
        growth.total.store(rows_total, std::memory_order_relaxed);
        if (rows_finished > growth.done.load(std::memory_order_relaxed)) {
            growth.done.store(rows_finished, std::memory_order_relaxed);
        }
    }

    // Tells of rows_done of rows_total and asks whether to go on; true once
    // the caller has cancelled.
    bool Ask(int rows_done, int rows_total) {
        const std::lock_guard<std::mutex> held(turn_);
        Tell(rows_done, rows_total);
        if (!cancelled_ && events_.cancel_requested && events_.cancel_requested()) {
            cancelled_ = true;
        }
        return cancelled_;
    }

    // Tells without asking: the last row, once the save is done too.
    void Finished(int rows_total) {
        const std::lock_guard<std::mutex> held(turn_);
        Tell(rows_total, rows_total);
    }

    bool Cancelled() {
        const std::lock_guard<std::mutex> held(turn_);
        return cancelled_;
    }

  private:
    void Tell(int rows_done, int rows_total) {
        if (events_.progress != nullptr) {
            // The pass's rows come once its source is grown.
            PhaseCount& growth = events_.progress->growth;
            growth.done.store(growth.total.load(std::memory_order_relaxed),
                              std::memory_order_relaxed);
            PhaseCount& pass = events_.progress->pass;
            if (rows_done > pass.done.load(std::memory_order_relaxed)) {
                pass.done.store(rows_done, std::memory_order_relaxed);
            }
        }
        if (rows_total != rows_total_) {
            rows_total_ = rows_total;
            rows_told_ = -1;
        }
        if (events_.rows_made && rows_done > rows_told_ && !cancelled_) {
            rows_told_ = rows_done;
            events_.rows_made(rows_done, rows_total);
        }
    }

    const JobEvents& events_;
    std::mutex turn_;
    bool cancelled_ = false;  // under turn_
    int rows_total_ = -1;     // under turn_
    int rows_told_ = -1;      // under turn_
};

// The pass's rows for the save beside it, given up once the job is cancelled:
// the encoder asks for its rows outside libpng's frames, so JobCancelled
// unwinds it as any failure would, its file dropped.
class CancellableFeed final : public PngRowFeed {
  public:
    CancellableFeed(PngRowFeed& rows, JobWatch& watch) : rows_(rows), watch_(watch) {}
    void AwaitRows(int rows) override {
        rows_.AwaitRows(rows);
        if (watch_.Cancelled()) {
            throw JobCancelled{};
        }
    }

  private:
    PngRowFeed& rows_;
    JobWatch& watch_;
};

// The rows an encoder asks for, counted as the save's progress from base on;
// where the save runs beside the pass, the job is in its save once the pass's
// last row is there.
class SaveProgressFeed final : public PngRowFeed {
  public:
    SaveProgressFeed(PngRowFeed* rows, JobProgress& progress, int64_t base, int height)
        : rows_(rows), progress_(progress), base_(base), height_(height) {}
    void AwaitRows(int rows) override {
        if (rows_ != nullptr) {
            rows_->AwaitRows(rows);
        }
        if (rows == height_) {
            progress_.phase = JobPhase::kSave;
        }
        progress_.save.done.store(base_ + rows - 1, std::memory_order_relaxed);
    }

  private:
    PngRowFeed* const rows_;
    JobProgress& progress_;
    const int64_t base_;
    const int height_;
};

// The target of one face file when target names six.
OutputTarget FaceTarget(const OutputTarget& target, CubeFace face, FaceNaming naming) {
    const std::string file = FaceFileName(target.file, face, naming);
    OutputTarget face_target;
    face_target.file = file;
    face_target.name = file;
    return face_target;
}

// Everything the steps share.
struct Work {
    Work(const ConversionJob& job_to_do, const JobEvents& job_events, bool floats,
         JobWatch* job_watch)
        : job(job_to_do),
          events(job_events),
          from(job_to_do.from),
          width(job_to_do.width > 0 ? job_to_do.width : kDefaultJobWidth),
          deep(floats),
          watch(job_watch) {}

    const ConversionJob& job;
    const JobEvents& events;
    JobProjection from;                // the job's, its kind found once the source is loaded
    int width;                         // of the result: the job's, or found once the source is
    Plan plan = Plan::kGeneral;        // chosen once the source is loaded
    const bool deep;                   // the source and the result are PIXEL_RGBA_FLOAT
    JobWatch* const watch;             // when the caller hears of progress or may cancel
    CubeFaces source_faces;            // a cube-map source
    PixmapRef source;                  // a panorama or view source
    std::optional<PanoramaCrop> crop;  // a cropped panorama source's place in its full one
    ViewFrame source_frame;            // of a view source
    bool linear = false;               // the source's values are linear light
    PixmapRef panorama;                // the result: a panorama or a view
    ViewFrame frame;                   // of a view result
    CubeFaces cube;                    // the result: a cube map
    std::string xmp;                   // the result's GPano XMP packet; empty: none
    std::atomic<int> rows_done{0};
    std::unique_ptr<EarlyPass> early;
};

void Warn(const Work& work, const std::vector<std::string>& lines) {
    if (work.events.warn) {
        for (const std::string& line : lines) {
            work.events.warn(line);
        }
    }
}

void PassStarted(Work& work, int rows) {
    if (work.events.pass_started) {
        work.events.pass_started(work.job.input_name, rows, &work.rows_done);
    }
}

void PassEnded(const Work& work) {
    if (work.events.pass_ended) {
        work.events.pass_ended();
    }
}

// The height of the view made: its own, or its width.
int ViewHeight(const Work& work) {
    return work.job.to.height > 0 ? work.job.to.height : work.width;
}

// The rows the pass makes: the panorama's or the view's, or the texel rows of
// the six faces.
int RowsTotal(const Work& work) {
    switch (work.job.to.kind) {
        case JobProjection::kCubeMap:
            return kCubeFaceCount * work.cube.face_size;
        case JobProjection::kView:
            return ViewHeight(work);
        default:
            return work.width / 2;
    }
}

// Whether the caller has cancelled, asked with rows_done of the pass made.
bool CancelledAt(const Work& work, int rows_done) {
    return work.watch != nullptr && work.watch->Ask(rows_done, RowsTotal(work));
}

PixmapRef NewPanorama(const Work& work, int format,
                      TPixmap::PageFaulting faulting = TPixmap::kFaultNow) {
    return TPixmap::Create(work.width, work.width / 2, format, kRowAlignment, faulting);
}

// Whether a width x height result of bytes_per_pixel fits the memory an
// image may take here (the loader's limit, which a container lowers): an
// empty status, or the refusal naming the output, made before anything of
// the result is allocated.
Status ResultSizeRefusal(const Work& work, long long width, long long height, int bytes_per_pixel) {
    LoadFailure failure;
    if (WithinImageLimits(width, height, bytes_per_pixel, failure)) {
        return {};
    }
    const std::string& name =
        work.job.output.name.empty() ? work.job.input_name : work.job.output.name;
    // The loader's words for a source, "image too large (W x H; the limit ...)".
    std::string detail = failure.detail;
    const std::string loader_words = "image too large";
    if (detail.rfind(loader_words, 0) == 0) {
        detail.replace(0, loader_words.size(), "too large to make");
    }
    return {Status::kCannotWrite, name, detail};
}

int ResultBytesPerPixel(const Work& work) { return work.deep ? 16 : 3; }

int ResultFormat(const Work& work) { return work.deep ? PIXEL_RGBA_FLOAT : PIXEL_RGB888; }

// The plan for the loaded source and the result asked for.
Plan ChoosePlan(const Work& work) {
    const ConversionJob& job = work.job;
    const SamplingOptions& sampling = job.sampling;
    const bool as_it_is = !IsTurned(sampling.turn) && sampling.supersample == 1;
    if (work.from.IsCubeMap() && job.to.IsPanorama()) {
        return job.geometry == PanoramaGeometry::kExact ? Plan::kExact : Plan::kGeneral;
    }
    if (work.from.IsPanorama() && job.to.IsCubeMap()) {
        return IsPlainSampling(sampling) ? Plan::kNearestBack : Plan::kGeneral;
    }
    if (work.from.IsCubeMap() && job.to.IsCubeMap()) {
        const bool same_size = job.face_size == 0 || job.face_size == work.source_faces.face_size;
        return as_it_is && same_size ? Plan::kCopy : Plan::kGeneral;
    }
    if (work.from.IsPanorama() && job.to.IsPanorama()) {
        const bool same_size =
            work.source->width == work.width && work.source->height == work.width / 2;
        return as_it_is && same_size ? Plan::kCopy : Plan::kGeneral;
    }
    return Plan::kGeneral;
}

// The warning of a panorama source far from 2:1, unless its metadata names
// it as such (it then has the aspect it was given).
void WarnOfPanoramaShape(const Work& work, const JobInput& input) {
    const std::string shape =
        input.NamedEquirectangular() ? "" : PanoramaShapeWarning(*work.source, work.job.input_name);
    if (!shape.empty()) {
        Warn(work, {shape});
    }
}

// A panorama source shaped as a cube map (4:3, 3:4, 6:1, 1:6, 3:2) that no
// metadata names a panorama is refused, not read as one.
Status CubeShapedRefusal(const Work& work, const JobInput& input) {
    const TPixmap& image = *work.source;
    const std::optional<CubeLayout> layout = LayoutOfShape(image.width, image.height);
    if (!layout || input.NamedEquirectangular()) {
        return {};
    }
    return {Status::kBadInput, work.job.input_name,
            "a " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                " image is shaped as a cube map (" + CubeLayoutName(*layout) +
                "), not a panorama; --from auto or --from " + CubeLayoutName(*layout) +
                " reads it as one"};
}

// Step 1a: the source in the job's projection, or in the one its file shows
// (auto), with its warnings; a cube map's load may begin the exact pass or
// fault in the result's memory while it decodes.
Status LoadSource(Work& work, JobInput& input) {
    const ConversionJob& job = work.job;
    const bool deep = work.deep;
    std::vector<std::string> warnings;
    if (work.from.kind == JobProjection::kAuto && input.NamesSixFaces()) {
        work.from = JobProjection::CubeMap(std::nullopt);
    }
    const bool file_read = job.input_bytes == nullptr && job.preloaded == nullptr;
    if (work.from.IsCubeMap()) {
        // The cross pass may begin on the panorama's upper half while a cross
        // file is still decoding.
        if (job.to.IsPanorama() && job.geometry == PanoramaGeometry::kExact && !deep &&
            work.from.layout == CubeLayout::kHcross && job.jobs > 1 && file_read &&
            !job.result_sink && IsPlainFrame(job.input_frame)) {
            work.panorama = NewPanorama(work, PIXEL_RGB888, TPixmap::kFaultOnUse);
            work.early = std::make_unique<EarlyPass>(*work.panorama, job.jobs, &work.rows_done);
        }
    }
    // Otherwise, with several jobs, a helper faults in the memory of the
    // source and of the panorama made while the source decodes.
    std::optional<LoadPrefault> prefault;
    if (work.early == nullptr && !deep && job.jobs > 1 && file_read && job.to.IsPanorama() &&
        !work.from.IsView() && !work.from.IsPanorama()) {
        work.panorama = NewPanorama(work, PIXEL_RGB888, TPixmap::kFaultOnUse);
        prefault.emplace(*work.panorama);
    }
    TDecodeWatcher* const watcher = work.early != nullptr
                                        ? static_cast<TDecodeWatcher*>(work.early.get())
                                        : (prefault ? &*prefault : nullptr);
    Status status;
    if (work.from.IsCubeMap()) {
        status = input.LoadCubeMap(deep, watcher, work.source_faces, work.linear, warnings);
    } else if (work.from.kind == JobProjection::kAuto) {
        status = input.LoadFound(deep, watcher, work.from, work.source_faces, work.source,
                                 work.linear, warnings);
    } else {
        status = input.LoadPanorama(deep, work.source, work.linear, warnings);
    }
    if (prefault) {
        prefault->Finish();
    }
    if (!status.Ok()) {
        return status;
    }
    if (!HasPlainFaces(job.input_frame)) {
        if (!work.from.IsCubeMap() || !TakesFaceOrder(work.source_faces.layout)) {
            return {Status::kBadInput, job.input_name,
                    std::string("the order and turns of a source's faces apply to a c3x2, c6x1 "
                                "or c1x6 cube map, not ") +
                        (work.from.IsCubeMap() ? CubeLayoutName(work.source_faces.layout)
                                               : "a panorama")};
        }
        work.source_faces = FacesUnpacked(work.source_faces, job.input_frame);
    }
    if (work.from.IsPanorama()) {
        const Status cube_shaped = CubeShapedRefusal(work, input);
        if (!cube_shaped.Ok()) {
            return cube_shaped;
        }
    }
    Warn(work, warnings);
    if (work.from.IsPanorama()) {
        WarnOfPanoramaShape(work, input);
        work.crop = input.Crop();
        if (work.crop && job.to.IsPanorama()) {
            return {Status::kBadInput, job.input_name,
                    "a cropped panorama goes into a cube map or a view; a panorama is not made "
                    "from one"};
        }
    }
    if (work.from.IsView()) {
        const TPixmap& source = *work.source;
        work.source_frame = FrameOf(work.from.view, source.width, source.height, work.from.fov);
    }
    return {};
}

// The face size of the cube map made: the job's, or the source's own (a
// panorama's or a view's width / 4, an equi-angular cube map's / 3, a cube
// map's face size); a panorama's outside the limits is refused.
Status FaceSizeMade(const Work& work, int& face_size) {
    const ConversionJob& job = work.job;
    if (work.from.IsCubeMap()) {
        face_size = job.face_size > 0 ? job.face_size : work.source_faces.face_size;
        return {};
    }
    if (work.from.IsView()) {
        face_size = job.face_size > 0 ? job.face_size
                                      : FaceSizeFromWidth(work.from.view, work.source->width);
        return {};
    }
    // A cropped panorama's faces are those of its full panorama.
    const int across = work.crop ? work.crop->full_width : work.source->width;
    const int down = work.crop ? work.crop->full_height : work.source->height;
    const std::string refusal =
        PanoramaRefusal(across, down, job.face_size, job.input_name, face_size);
    if (!refusal.empty()) {
        return StatusOfLine(Status::kBadInput, job.input_name, refusal);
    }
    return {};
}

// Step 1b: the result, in the projection asked for.
Status CreateResult(Work& work) {
    const ConversionJob& job = work.job;
    switch (job.to.kind) {
        case JobProjection::kCubeMap: {
            int face_size = 0;
            const Status refused = FaceSizeMade(work, face_size);
            if (!refused.Ok()) {
                return refused;
            }
            const CubeLayout layout = job.to.layout.value_or(CubeLayout::kHcross);
            const LayoutGrid grid =
                layout == CubeLayout::kFaces ? LayoutGrid{kCubeFaceCount, 1} : GridOf(layout);
            const Status too_large = ResultSizeRefusal(
                work, static_cast<long long>(grid.columns) * face_size,
                static_cast<long long>(grid.rows) * face_size, ResultBytesPerPixel(work));
            if (!too_large.Ok()) {
                return too_large;
            }
            // The blocks of a cross that hold no face stay black (and, deep,
            // transparent when alpha is kept).
            work.cube = CreateCubeFaces(layout, face_size, ResultFormat(work));
            return {};
        }
        case JobProjection::kView:
            work.frame = FrameOf(job.to.view, work.width, ViewHeight(work), job.to.fov);
            work.panorama = TPixmap::Create(work.width, ViewHeight(work), ResultFormat(work),
                                            kRowAlignment, TPixmap::kFaultNow);
            return {};
        default:
            if (work.panorama == nullptr) {
                work.panorama = NewPanorama(work, ResultFormat(work));
            }
            return {};
    }
}

// Step 1: the source, loaded and checked, its warnings said; the plan; the
// result made.
Status Load(Work& work, JobInput& input) {
    const Status loaded = LoadSource(work, input);
    if (!loaded.Ok()) {
        return loaded;
    }
    // A panorama made from a panorama keeps its width unless one is asked for.
    if (work.job.width == 0 && work.from.IsPanorama() && work.job.to.IsPanorama()) {
        work.width = std::max(2, work.source->width / 2 * 2);
        if (work.panorama != nullptr && work.panorama->width != work.width) {
            work.panorama.reset();
        }
        const Status too_large =
            ResultSizeRefusal(work, work.width, work.width / 2, ResultBytesPerPixel(work));
        if (!too_large.Ok()) {
            return too_large;
        }
    }
    work.plan = ChoosePlan(work);
    // The exact geometry of a cross under 4 pixels wide reads its pixel (0, 0);
    // the centred geometry needs texel centres.
    if (work.from.IsCubeMap() && work.source_faces.face_size < 1 && work.plan != Plan::kExact) {
        return {Status::kBadInput, work.job.input_name,
                work.job.to.IsView() ? "face size 0 has no texel centres for a view"
                                     : "face size 0 has no texel centres for --geometry centred"};
    }
    return CreateResult(work);
}

// The load is done and the pass begins: the job's progress moves on.
void PassBegins(const Work& work) {
    if (JobProgress* progress = work.events.progress) {
        progress->load.total = std::max<int64_t>(progress->load.total, 1);
        progress->load.done = progress->load.total.load();
        progress->pass.total = RowsTotal(work);
        progress->phase = JobPhase::kPass;
    }
}

// A job that hands its result to a sink saves nothing: its caller's work
// goes on in the pass (the lighting job's, which counts its own rows there).
void SaveBegins(const Work& work) {
    if (work.job.result_sink) return;
    if (JobProgress* progress = work.events.progress) {
        progress->pass.done = progress->pass.total.load();
        progress->phase = JobPhase::kSave;
    }
}

Status Save(Work& work);

// The GPano packet a panorama result carries in its format (none for a cube
// map or a view): the whole panorama, and the turn where one was asked.
std::string PanoramaXmp(const Work& work) {
    const ConversionJob& job = work.job;
    if (!job.to.IsPanorama() || !job.format.CarriesPanoramaMetadata() ||
        job.output_frame.transposed) {
        return "";
    }
    TGPano gpano = WholePanorama(work.width, work.width / 2);
    const ViewTurn& turn = job.sampling.turn;
    if (turn.yaw != 0 || turn.pitch != 0 || turn.roll != 0) {
        // The panorama's centre looks yaw to the right of the source's and
        // pitch above it; headings run from 0 to 360.
        gpano.heading = turn.yaw < 0 ? turn.yaw + 360 : turn.yaw;
        gpano.pitch = turn.pitch;
        gpano.roll = turn.roll;
    }
    return GPanoXmpPacket(gpano);
}

// The output's format as the job saves it: its encoder on the job's threads.
OutputFormat SavedFormat(const ConversionJob& job) {
    OutputFormat format = job.format;
    format.threads = std::max(1, job.jobs);
    return format;
}

// The 8-bit save of the panorama beside its pass, taking the rows from feed:
// given up once the job is cancelled, its rows counted as the save's progress.
bool SaveBesideThePass(Work& work, PngRowFeed* feed, SaveFailure& failure) {
    std::optional<CancellableFeed> cancellable;
    if (work.watch != nullptr) {
        feed = &cancellable.emplace(*feed, *work.watch);
    }
    std::optional<SaveProgressFeed> counted;
    if (work.events.progress != nullptr) {
        feed = &counted.emplace(feed, *work.events.progress, 0, work.panorama->height);
    }
    return SaveEightBit(*work.panorama, SavedFormat(work.job), work.job.output, failure, feed,
                        work.xmp);
}

// Every texel of the source as it is, into the result of its size: a cube
// map's faces into the layout asked for, a panorama's pixels into the
// panorama; 8-bit as packed colour, deep texels whole.
void CopyTexels(Work& work) {
    if (work.from.IsCubeMap()) {
        const CubeFaces& from = work.source_faces;
        const int s = from.face_size;
        for (const CubeFace face : kCubeFaces) {
            const FaceAddress source = AddressOfFace(from, face);
            const FaceAddress result = AddressOfFace(work.cube, face);
            for (int v = 0; v < s; ++v) {
                for (int u = 0; u < s; ++u) {
                    if (work.deep) {
                        std::memcpy(result.origin + u * result.step_u + v * result.step_v,
                                    source.origin + u * source.step_u + v * source.step_v, 16);
                    } else {
                        WriteFaceTexel(work.cube, face, u, v, ReadFaceTexel(from, face, u, v));
                    }
                }
            }
        }
        return;
    }
    const TPixmap& from = *work.source;
    TPixmap& result = *work.panorama;
    for (int y = 0; y < result.height; ++y) {
        if (work.deep) {
            std::memcpy(PixelPtr(result, 0, y), PixelPtr(from, 0, y),
                        static_cast<size_t>(result.width) * 16);
            continue;
        }
        for (int x = 0; x < result.width; ++x) {
            WritePixel(result, x, y, ReadPixel(from, x, y));
        }
    }
}

// The two sides as the general pass takes them.
PassSource SourceOf(const Work& work) {
    PassSource source;
    source.deep = work.deep;
    source.linear = work.linear;
    source.premultiply = work.job.format.keep_alpha;
    if (work.from.IsCubeMap()) {
        source.shape = PassShape::kCubeMap;
        source.faces = &work.source_faces;
    } else {
        source.shape = work.from.IsView() ? PassShape::kView : PassShape::kPanorama;
        source.image = work.source.get();
        source.frame = work.source_frame;
    }
    return source;
}

// A cropped panorama source (engine/cropped_panorama_pass.h).
CroppedPanoramaSource CroppedSourceOf(const Work& work) {
    return {*work.source, *work.crop, work.deep, work.linear, work.job.format.keep_alpha};
}

PassTarget TargetOf(Work& work) {
    PassTarget target;
    if (work.job.to.IsCubeMap()) {
        target.shape = PassShape::kCubeMap;
        target.faces = &work.cube;
    } else {
        target.shape = work.job.to.IsView() ? PassShape::kView : PassShape::kPanorama;
        target.image = work.panorama.get();
        target.frame = work.frame;
    }
    return target;
}

// Step 3: the pass the plan names, the one place a pass is chosen; with
// save_beside (an 8-bit panorama) its save takes the rows as they are made.
void RunPlannedPass(Work& work, std::atomic<int>* rows_done, SaveBesidePass* save_beside) {
    const ConversionJob& job = work.job;
    switch (work.plan) {
        case Plan::kExact:
            RunParallelExactPass(work.source_faces, *work.panorama, job.jobs, rows_done,
                                 save_beside);
            return;
        case Plan::kCopy:
            CopyTexels(work);
            return;
        case Plan::kNearestBack:
            if (work.crop) {
                RunNearestCubeFromCroppedPanoramaPass(CroppedSourceOf(work), work.cube, job.jobs);
                return;
            }
            RunCubePass(*work.source, work.cube, job.jobs);
            return;
        case Plan::kGeneral:
            if (work.crop && job.to.IsView()) {
                RunViewFromCroppedPanoramaPass(CroppedSourceOf(work), work.frame, job.sampling,
                                               *work.panorama, job.jobs);
                return;
            }
            if (work.crop) {
                RunCubeFromCroppedPanoramaPass(CroppedSourceOf(work), job.sampling, work.cube,
                                               job.jobs);
                return;
            }
            RunGeneralPass(SourceOf(work), TargetOf(work), job.sampling, job.jobs, save_beside);
            return;
    }
}

// Whether the save runs beside the pass: an 8-bit panorama from a cube map or
// a panorama, written to a file or stream, on several jobs (on one, beside
// the pass is after it).
bool SavesBesideThePass(const Work& work) {
    const ConversionJob& job = work.job;
    return (work.plan == Plan::kExact || work.plan == Plan::kGeneral) && !work.deep &&
           job.jobs > 1 && !job.result_sink && job.to.IsPanorama() && !work.from.IsView() &&
           IsPlainFrame(job.output_frame);
}

// The pass with the save beside it: begun already while a cross decoded, or
// now. pass_end gets the clock reading when the last row was made.
Status PassWithSave(Work& work, int32_t& pass_milliseconds, int32_t& pass_end) {
    const ConversionJob& job = work.job;
    SaveFailure failure;
    const SaveAlongsidePass save = [&](PngRowFeed& feed) {
        return SaveBesideThePass(work, &feed, failure);
    };
    bool saved = false;
    if (work.early != nullptr && work.early->Adopt(work.source_faces.images.front())) {
        PassStarted(work, work.panorama->height);
        saved = work.early->FinishWithSave(save, pass_milliseconds, pass_end);
        PassEnded(work);
    } else {
        work.early.reset();
        work.rows_done = 0;
        PassStarted(work, work.panorama->height);
        SaveBesidePass beside{save};
        const int32_t start = MillisecondClock();
        RunPlannedPass(work, &work.rows_done, &beside);
        saved = beside.saved;
        if (saved) {
            pass_end = beside.pass_end;
            pass_milliseconds = WrappingDifference(pass_end, start);
        }
        PassEnded(work);
    }
    return saved ? Status{} : CannotSave(job.output.name, failure);
}

// The result as its file packs it: a cube map's faces in their order and
// turns, the frame transposed.
void PackResult(Work& work) {
    const FramePacking& packing = work.job.output_frame;
    if (!work.job.to.IsCubeMap()) {
        work.panorama = PackedFrame(work.panorama, packing);
        return;
    }
    work.cube = FacesPacked(work.cube, packing);
    for (PixmapRef& image : work.cube.images) {
        image = PackedFrame(image, packing);
    }
}

// Step 4: the save, of the panorama or view or of the cube map (one image, or
// six face files), deep images first brought into the output's encoding; or
// the result handed to the sink.
Status Save(Work& work) {
    PackResult(work);
    const ConversionJob& job = work.job;
    const bool deep = work.deep;
    const bool cube_made = job.to.IsCubeMap();
    if (job.result_sink) {
        std::vector<PixmapRef> images =
            cube_made ? work.cube.images : std::vector<PixmapRef>{work.panorama};
        if (deep) {
            for (const PixmapRef& image : images) {
                ConvertPanoramaEncoding(*image, work.linear, job.format.IsLinear());
            }
        }
        job.result_sink(images);
        return {};
    }
    // The save's progress: the rows of every image written, where the
    // encoder takes them one by one (otherwise the total stays unknown).
    JobProgress* const progress = work.events.progress;
    int64_t rows_before = 0;
    if (progress != nullptr && SavesRowByRow(job.format)) {
        const TPixmap& first = cube_made ? *work.cube.images.front() : *work.panorama;
        const bool six = cube_made && work.cube.layout == CubeLayout::kFaces;
        progress->save.total = static_cast<int64_t>(first.height) * (six ? kCubeFaceCount : 1);
    }
    auto save_one = [&](TPixmap& image, const OutputTarget& target) {
        SaveFailure failure;
        std::optional<SaveProgressFeed> counted;
        PngRowFeed* feed = nullptr;
        if (progress != nullptr && progress->save.total > 0) {
            feed = &counted.emplace(nullptr, *progress, rows_before, image.height);
        }
        rows_before += image.height;
        bool saved = false;
        if (deep) {
            const OutputFormat format = SavedFormat(job).ForSource(work.linear);
            ConvertPanoramaEncoding(image, work.linear, format.IsLinear());
            saved = SaveDeep(image, format, target, failure, feed, work.xmp);
        } else {
            saved = SaveEightBit(image, SavedFormat(job), target, failure, feed, work.xmp);
        }
        return saved ? Status{} : CannotSave(target.name, failure);
    };
    if (!cube_made) {
        return save_one(*work.panorama, job.output);
    }
    if (work.cube.layout != CubeLayout::kFaces) {
        return save_one(*work.cube.images.front(), job.output);
    }
    // Six faces are one result: none replaces its old file until all are written.
    TOutputFileSet faces;
    for (const CubeFace face : kCubeFaces) {
        OutputTarget target = FaceTarget(job.output, face, job.face_naming);
        target.set = &faces;
        const Status status = save_one(ImageOf(work.cube, face), target);
        if (!status.Ok()) {
            return status;
        }
    }
    SaveFailure failure;
    std::string failed;
    return faces.Commit(failure, failed) ? Status{} : CannotSave(failed, failure);
}

// The milestones of one job, cut into its times (engine/job_progress.h) at
// the end, whichever way it ends.
struct Milestones {
    int32_t start = MillisecondClock();
    int32_t loaded = start;
    int32_t last_row = start;
    JobTimes* times = nullptr;

    ~Milestones() {
        if (times != nullptr) {
            const int32_t end = MillisecondClock();
            times->load_milliseconds = std::max(0, WrappingDifference(loaded, start));
            times->pass_milliseconds = std::max(0, WrappingDifference(last_row, loaded));
            times->save_milliseconds = std::max(0, WrappingDifference(end, last_row));
        }
    }
};

}  // namespace

namespace {

// A job whose result is transposed as it is saved, made at the size that
// becomes the one asked: a view's width and height swapped, a panorama twice
// as wide as the image written (which is its height).
ConversionJob MadeBeforeTheTranspose(const ConversionJob& job) {
    ConversionJob made = job;
    if (job.to.IsView()) {
        const int width = job.width > 0 ? job.width : kDefaultJobWidth;
        made.width = job.to.height > 0 ? job.to.height : width;
        made.to.height = width;
    } else if (job.to.IsPanorama() && job.width > 0) {
        made.width = 2 * job.width;
    }
    return made;
}

Status RunJob(const ConversionJob& job, const JobEvents& events, int32_t& pass_milliseconds,
              JobTimes* times);

}  // namespace

int CubeFaceSizeAsked(const ConversionJob& job) {
    if (job.face_size > 0 || !job.to.IsCubeMap() || !job.to.layout) {
        return job.face_size;
    }
    const LayoutGrid grid = GridOf(*job.to.layout);
    if (job.width > 0) {
        return job.width / grid.columns;
    }
    return job.to.height > 0 ? job.to.height / grid.rows : 0;
}

Status RunConversionJob(const ConversionJob& job, const JobEvents& events,
                        int32_t& pass_milliseconds, JobTimes* times) {
    if (job.to.IsCubeMap() && job.face_size == 0 && CubeFaceSizeAsked(job) > 0) {
        ConversionJob sized = job;
        sized.face_size = CubeFaceSizeAsked(job);
        sized.width = 0;
        sized.to.height = 0;
        return RunConversionJob(sized, events, pass_milliseconds, times);
    }
    if (job.output_frame.transposed) {
        return RunJob(MadeBeforeTheTranspose(job), events, pass_milliseconds, times);
    }
    return RunJob(job, events, pass_milliseconds, times);
}

namespace {

Status RunJob(const ConversionJob& job, const JobEvents& events, int32_t& pass_milliseconds,
              JobTimes* times) {
    Milestones milestones;
    milestones.times = times;
    pass_milliseconds = 0;
    std::unique_ptr<JobWatch> watch;
    if (events.rows_made || events.cancel_requested || events.progress != nullptr) {
        watch = std::make_unique<JobWatch>(events);
    }
    // Every strip pass made for this job on this thread is watched (none when
    // the watch is null).
    const StripWatchScope watched(watch.get());
    JobInput input(job);
    if (events.progress != nullptr) {
        input.CountReadsIn(events.progress->load);
    }
    const bool deep = job.format.IsDeep() || input.StartsDeepOnly();
    Work work(job, events, deep, watch.get());
    // A panorama or view too large for this machine is refused before the
    // source is read; a cube map's size is known once the source is.
    if (!job.to.IsCubeMap()) {
        const int height = job.to.IsView() ? ViewHeight(work) : work.width / 2;
        const Status too_large =
            ResultSizeRefusal(work, work.width, height, ResultBytesPerPixel(work));
        if (!too_large.Ok()) {
            return too_large;
        }
    }
    const Status loaded = Load(work, input);
    milestones.loaded = milestones.last_row = MillisecondClock();
    if (!loaded.Ok()) {
        return loaded;
    }
    work.xmp = PanoramaXmp(work);
    if (CancelledAt(work, 0)) {
        return CancelledStatus(job);
    }
    PassBegins(work);
    if (SavesBesideThePass(work)) {
        // The encoder's rows are known from the start: its backlog behind the
        // pass is part of the job's progress, one share of it from the first.
        if (JobProgress* progress = work.events.progress) {
            progress->save.total = work.panorama->height;
            progress->save_beside = true;
        }
        try {
            const Status status = PassWithSave(work, pass_milliseconds, milestones.last_row);
            if (status.Ok() && watch != nullptr) {
                watch->Finished(RowsTotal(work));
            }
            return status;
        } catch (const JobCancelled&) {
            return CancelledStatus(job);
        }
    }
    work.rows_done = 0;
    PassStarted(work, RowsTotal(work));
    const int32_t start = MillisecondClock();
    RunPlannedPass(work, &work.rows_done, nullptr);
    milestones.last_row = MillisecondClock();
    pass_milliseconds = WrappingDifference(milestones.last_row, start);
    PassEnded(work);
    work.source_faces = {};
    work.source.reset();  // its memory is free for the encoder
    if (CancelledAt(work, RowsTotal(work))) {
        return CancelledStatus(job);
    }
    SaveBegins(work);
    return Save(work);
}

}  // namespace
