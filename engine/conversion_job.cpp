// The conversion's step list, the same for every direction and depth: open
// and load the source (refusals and warnings), create the result, the timed
// pass, save. What differs is the pass, chosen once as a plan, and the writer
// (8-bit PNG, or deep):
//   exact     a cube map in any layout into a panorama with the exact
//             geometry: the vector row sampler, faces read in place; 8-bit
//             with the save beside the pass, begun while a cross still decodes
//   general   any other pair of projections and any sampling: the centred
//             geometry, filters, supersampling, turns, both ways, and the
//             views (flat, fisheye, cylindrical, mercator) from either source
//   nearest   a panorama into a cube map, nearest and unturned: the pixel
//   back      nearest each texel's centre, one arctangent per texel column
// A job with a source in memory skips the opening and decoding; one with a
// result sink hands the result over where the save would write it. A job
// whose caller hears of progress or may cancel puts a watch over the pass's
// row strips (engine/parallel_pass.h); one whose caller does neither runs as
// it did before there were either.
#include "engine/conversion_job.h"

#include <algorithm>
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
#include "engine/filtered_pass.h"
#include "engine/job_input.h"
#include "engine/layout_source.h"
#include "engine/load_prefault.h"
#include "engine/parallel_pass.h"
#include "engine/pixel_pass.h"
#include "engine/view_source_pass.h"
#include "image/gpano_xmp.h"
#include "image/loader.h"

namespace {

enum class Plan { kExact, kGeneral, kNearestBack };

Plan ChoosePlan(const ConversionJob& job) {
    if (job.to_view || job.from_view) {
        return Plan::kGeneral;
    }
    if (job.to_layout) {
        return IsPlainSampling(job.sampling) ? Plan::kNearestBack : Plan::kGeneral;
    }
    return job.geometry == PanoramaGeometry::kExact ? Plan::kExact : Plan::kGeneral;
}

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
    return {file, file, nullptr};
}

// Everything the steps share.
struct Work {
    Work(const ConversionJob& job_to_do, const JobEvents& job_events, Plan chosen, bool floats,
         JobWatch* job_watch)
        : job(job_to_do), events(job_events), plan(chosen), deep(floats), watch(job_watch) {}

    const ConversionJob& job;
    const JobEvents& events;
    const Plan plan;
    const bool deep;                   // the source and the result are PIXEL_RGBA_FLOAT
    JobWatch* const watch;             // when the caller hears of progress or may cancel
    CubeFaces source_faces;            // a cube-map source
    PixmapRef source;                  // a panorama source
    std::optional<PanoramaCrop> crop;  // a cropped panorama source's place in its full one
    bool linear = false;               // the source's values are linear light
    PixmapRef panorama;                // the result, for a cube-map source
    CubeFaces cube;                    // the result, for a panorama source
    ViewFrame frame;                   // of a view result (held in panorama)
    ViewFrame source_frame;            // of a view source (held in source)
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

// The rows the pass makes: the panorama's or the view's, or the texel rows of
// the six faces.
int RowsTotal(const Work& work) {
    if (work.job.to_view) {
        return work.panorama->height;
    }
    return work.job.to_layout ? kCubeFaceCount * work.cube.face_size : work.job.width / 2;
}

// Whether the caller has cancelled, asked with rows_done of the pass made.
bool CancelledAt(const Work& work, int rows_done) {
    return work.watch != nullptr && work.watch->Ask(rows_done, RowsTotal(work));
}

PixmapRef NewPanorama(const ConversionJob& job, int format,
                      TPixmap::PageFaulting faulting = TPixmap::kFaultNow) {
    return TPixmap::Create(job.width, job.width / 2, format, kRowAlignment, faulting);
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

// Step 1 for a view: the panorama or cube map, and the view image.
Status LoadForView(Work& work, JobInput& input) {
    const ConversionJob& job = work.job;
    const bool deep = work.deep;
    std::vector<std::string> warnings;
    const Status status =
        job.from_panorama
            ? input.LoadPanorama(deep, work.source, work.linear, warnings)
            : input.LoadCubeMap(deep, nullptr, work.source_faces, work.linear, warnings);
    if (!status.Ok()) {
        return status;
    }
    Warn(work, warnings);
    if (job.from_panorama) {
        work.crop = input.Crop();
        // A panorama its metadata names as such has the aspect it was given.
        const std::string shape =
            input.NamedEquirectangular() ? "" : PanoramaShapeWarning(*work.source, job.input_name);
        if (!shape.empty()) {
            Warn(work, {shape});
        }
    } else if (work.source_faces.face_size < 1) {
        return {Status::kBadInput, job.input_name, "face size 0 has no texel centres for a view"};
    }
    const int height = job.height > 0 ? job.height : job.width;
    work.frame = FrameOf(*job.to_view, job.width, height, job.fov);
    work.panorama = TPixmap::Create(job.width, height, deep ? PIXEL_RGBA_FLOAT : PIXEL_RGB888,
                                    kRowAlignment, TPixmap::kFaultNow);
    return {};
}

// Step 1 for a view source: the image, its frame, and the result asked for
// (a view, a cube map, or a panorama).
Status LoadViewSource(Work& work, JobInput& input) {
    const ConversionJob& job = work.job;
    const bool deep = work.deep;
    std::vector<std::string> warnings;
    const Status status = input.LoadPanorama(deep, work.source, work.linear, warnings);
    if (!status.Ok()) {
        return status;
    }
    Warn(work, warnings);
    const TPixmap& source = *work.source;
    work.source_frame = FrameOf(*job.from_view, source.width, source.height, job.in_fov);
    const int format = deep ? PIXEL_RGBA_FLOAT : PIXEL_RGB888;
    if (job.to_view) {
        const int height = job.height > 0 ? job.height : job.width;
        work.frame = FrameOf(*job.to_view, job.width, height, job.fov);
        work.panorama =
            TPixmap::Create(job.width, height, format, kRowAlignment, TPixmap::kFaultNow);
    } else if (job.to_layout) {
        const int face_size =
            job.face_size > 0 ? job.face_size : FaceSizeFromWidth(*job.from_view, source.width);
        work.cube = CreateCubeFaces(*job.to_layout, face_size, format);
    } else {
        work.panorama = NewPanorama(job, format);
    }
    return {};
}

// Step 1: the source, loaded and checked; its warnings said.
Status Load(Work& work, JobInput& input) {
    const ConversionJob& job = work.job;
    const bool deep = work.deep;
    std::vector<std::string> warnings;
    if (job.from_view) {
        return LoadViewSource(work, input);
    }
    if (job.to_view) {
        return LoadForView(work, input);
    }
    if (job.to_layout) {
        const Status status = input.LoadPanorama(deep, work.source, work.linear, warnings);
        if (!status.Ok()) {
            return status;
        }
        Warn(work, warnings);
        work.crop = input.Crop();
        // A cropped panorama's faces are those of its full panorama.
        const int across = work.crop ? work.crop->full_width : work.source->width;
        const int down = work.crop ? work.crop->full_height : work.source->height;
        int face_size = 0;
        const std::string refusal =
            PanoramaRefusal(across, down, job.face_size, job.input_name, face_size);
        if (!refusal.empty()) {
            return StatusOfLine(Status::kBadInput, job.input_name, refusal);
        }
        // A panorama its metadata names as such has the aspect it was given.
        const std::string shape =
            input.NamedEquirectangular() ? "" : PanoramaShapeWarning(*work.source, job.input_name);
        if (!shape.empty()) {
            Warn(work, {shape});
        }
        const bool six = *job.to_layout == CubeLayout::kFaces;
        const LayoutGrid grid = six ? LayoutGrid{kCubeFaceCount, 1} : GridOf(*job.to_layout);
        const Status too_large = ResultSizeRefusal(
            work, static_cast<long long>(grid.columns) * face_size,
            static_cast<long long>(grid.rows) * face_size, ResultBytesPerPixel(work));
        if (!too_large.Ok()) {
            return too_large;
        }
        // The blocks of a cross that hold no face stay black (and, deep,
        // transparent when alpha is kept).
        work.cube =
            CreateCubeFaces(*job.to_layout, face_size, deep ? PIXEL_RGBA_FLOAT : PIXEL_RGB888);
        return {};
    }
    // The cross pass may begin on the panorama's upper half while a cross file
    // is still decoding.
    if (work.plan == Plan::kExact && !deep && job.layout == CubeLayout::kHcross && job.jobs > 1 &&
        job.input_bytes == nullptr && job.preloaded == nullptr && !job.result_sink) {
        work.panorama = NewPanorama(job, PIXEL_RGB888, TPixmap::kFaultOnUse);
        work.early = std::make_unique<EarlyPass>(*work.panorama, job.jobs, &work.rows_done);
    }
    // Otherwise, with several jobs, a helper faults in the memory of the cross
    // and of the panorama while the cross decodes.
    std::optional<LoadPrefault> prefault;
    if (work.early == nullptr && !deep && job.jobs > 1 && job.input_bytes == nullptr &&
        job.preloaded == nullptr) {
        work.panorama = NewPanorama(job, PIXEL_RGB888, TPixmap::kFaultOnUse);
        prefault.emplace(*work.panorama);
    }
    TDecodeWatcher* const watcher = work.early != nullptr
                                        ? static_cast<TDecodeWatcher*>(work.early.get())
                                        : (prefault ? &*prefault : nullptr);
    const Status status =
        input.LoadCubeMap(deep, watcher, work.source_faces, work.linear, warnings);
    if (prefault) {
        prefault->Finish();
    }
    if (!status.Ok()) {
        return status;
    }
    Warn(work, warnings);
    // The exact geometry of a cross under 4 pixels wide reads its pixel (0, 0);
    // the centred geometry needs texel centres.
    if (work.source_faces.face_size < 1 && work.plan == Plan::kGeneral) {
        return {Status::kBadInput, job.input_name,
                "face size 0 has no texel centres for --geometry centred"};
    }
    if (work.panorama == nullptr) {
        work.panorama = NewPanorama(job, deep ? PIXEL_RGBA_FLOAT : PIXEL_RGB888);
    }
    return {};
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

void SaveBegins(const Work& work) {
    if (JobProgress* progress = work.events.progress) {
        progress->pass.done = progress->pass.total.load();
        progress->phase = JobPhase::kSave;
    }
}

Status Save(Work& work);

// The GPano packet a panorama result carries in its format (none for a cube
// map or a view): the whole panorama, and the turn where one was asked.
std::string PanoramaXmp(const ConversionJob& job) {
    if (job.to_layout || job.to_view || !job.format.CarriesPanoramaMetadata()) {
        return "";
    }
    TGPano gpano = WholePanorama(job.width, job.width / 2);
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
    return SaveEightBit(*work.panorama, work.job.format, work.job.output, failure, feed, work.xmp);
}

// The 8-bit exact pass and its save: on one job (or with a result sink) the
// save follows the pass; on more the save runs beside it, each row encoded
// once made.
Status ExactPassAndSave(Work& work, int32_t& pass_milliseconds, int32_t& pass_end) {
    const ConversionJob& job = work.job;
    const CubeFaces& faces = work.source_faces;
    TPixmap& panorama = *work.panorama;
    SaveFailure failure;
    auto save = [&](PngRowFeed* feed) { return SaveBesideThePass(work, feed, failure); };
    bool saved = false;
    if (work.early != nullptr && work.early->Adopt(faces.images.front())) {
        PassStarted(work, panorama.height);
        saved = work.early->FinishWithSave([&](PngRowFeed& feed) { return save(&feed); },
                                           pass_milliseconds, pass_end);
        PassEnded(work);
    } else {
        work.early.reset();
        work.rows_done = 0;
        PassStarted(work, panorama.height);
        const int32_t start = MillisecondClock();
        if (job.jobs == 1 || job.result_sink) {
            RunParallelExactPass(faces, panorama, job.jobs, &work.rows_done);
            pass_end = MillisecondClock();
            pass_milliseconds = WrappingDifference(pass_end, start);
            PassEnded(work);
            if (CancelledAt(work, panorama.height)) {
                return CancelledStatus(job);
            }
            SaveBegins(work);
            return Save(work);
        }
        int32_t end = start;
        saved = RunParallelExactPassWithSave(
            faces, panorama, job.jobs, &work.rows_done,
            [&](PngRowFeed& feed) { return save(&feed); }, end);
        pass_end = end;
        pass_milliseconds = WrappingDifference(end, start);
        PassEnded(work);
    }
    return saved ? Status{} : CannotSave(job.output.name, failure);
}

// Whether the save runs beside a general pass: an 8-bit panorama from a cube
// map, written to a file or stream, on several jobs (on one, beside the pass
// is after it).
bool SavesBesideGeneralPass(const Work& work) {
    const ConversionJob& job = work.job;
    return work.plan == Plan::kGeneral && !work.deep && job.jobs > 1 && !job.result_sink &&
           !job.to_layout && !job.to_view && !job.from_view;
}

// The 8-bit general pass into a panorama with its save beside it.
Status FilteredPassAndSave(Work& work, int32_t& pass_milliseconds, int32_t& pass_end) {
    const ConversionJob& job = work.job;
    SaveFailure failure;
    SaveBesidePass beside{
        [&](PngRowFeed& feed) { return SaveBesideThePass(work, &feed, failure); }};
    const int32_t start = MillisecondClock();
    RunFilteredPanoramaPass(work.source_faces, job.sampling, *work.panorama, job.jobs, &beside);
    if (!beside.saved) {
        return CannotSave(job.output.name, failure);
    }
    pass_end = beside.pass_end;
    pass_milliseconds = WrappingDifference(pass_end, start);
    return {};
}

// Step 3 for every other plan: the timed pass.
void Pass(Work& work) {
    const ConversionJob& job = work.job;
    const bool premultiply = job.format.keep_alpha;
    switch (work.plan) {
        case Plan::kExact:
            // Deep: 8 bits go with their save, in ExactPassAndSave.
            RunParallelExactPass(work.source_faces, *work.panorama, job.jobs);
            break;
        case Plan::kGeneral:
            if (work.crop) {
                const CroppedPanoramaSource source{*work.source, *work.crop, work.deep, work.linear,
                                                   premultiply};
                if (job.to_view) {
                    RunViewFromCroppedPanoramaPass(source, work.frame, job.sampling, *work.panorama,
                                                   job.jobs);
                } else {
                    RunCubeFromCroppedPanoramaPass(source, job.sampling, work.cube, job.jobs);
                }
            } else if (job.from_view) {
                const ViewSource source{*work.source, work.source_frame, work.deep, work.linear,
                                        premultiply};
                if (job.to_view) {
                    RunViewFromViewPass(source, work.frame, job.sampling, *work.panorama, job.jobs);
                } else if (job.to_layout) {
                    RunCubeFromViewPass(source, job.sampling, work.cube, job.jobs);
                } else {
                    RunPanoramaFromViewPass(source, job.sampling, *work.panorama, job.jobs);
                }
            } else if (job.to_view && job.from_panorama) {
                RunFilteredViewPassFromPanorama(*work.source, work.frame, job.sampling, work.deep,
                                                work.linear, premultiply, *work.panorama, job.jobs);
            } else if (job.to_view) {
                RunFilteredViewPass(work.source_faces, work.frame, job.sampling, work.deep,
                                    work.linear, premultiply, *work.panorama, job.jobs);
            } else if (job.to_layout && work.deep) {
                RunFilteredDeepCubePass(*work.source, job.sampling, work.linear, premultiply,
                                        work.cube, job.jobs);
            } else if (job.to_layout) {
                RunFilteredCubePass(*work.source, job.sampling, work.cube, job.jobs);
            } else if (work.deep) {
                RunFilteredDeepPass(work.source_faces, job.sampling, work.linear, premultiply,
                                    *work.panorama, job.jobs);
            } else {
                RunFilteredPanoramaPass(work.source_faces, job.sampling, *work.panorama, job.jobs);
            }
            break;
        case Plan::kNearestBack:
            if (work.crop) {
                RunNearestCubeFromCroppedPanoramaPass(
                    {*work.source, *work.crop, work.deep, work.linear, premultiply}, work.cube,
                    job.jobs);
                break;
            }
            RunCubePass(*work.source, work.cube, job.jobs);
            break;
    }
}

// Step 4: the save, of the panorama or of the cube map (one image, or six face
// files), deep images first brought into the output's encoding; or the result
// handed to the sink.
Status Save(Work& work) {
    const ConversionJob& job = work.job;
    const bool deep = work.deep;
    if (job.result_sink) {
        std::vector<PixmapRef> images =
            job.to_layout ? work.cube.images : std::vector<PixmapRef>{work.panorama};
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
        const TPixmap& first = job.to_layout ? *work.cube.images.front() : *work.panorama;
        const bool six = job.to_layout && work.cube.layout == CubeLayout::kFaces;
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
            const OutputFormat format = job.format.ForSource(work.linear);
            ConvertPanoramaEncoding(image, work.linear, format.IsLinear());
            saved = SaveDeep(image, format, target, failure, feed, work.xmp);
        } else {
            saved = SaveEightBit(image, job.format, target, failure, feed, work.xmp);
        }
        return saved ? Status{} : CannotSave(target.name, failure);
    };
    if (!job.to_layout) {
        return save_one(*work.panorama, job.output);
    }
    if (work.cube.layout != CubeLayout::kFaces) {
        return save_one(*work.cube.images.front(), job.output);
    }
    for (const CubeFace face : kCubeFaces) {
        const Status status =
            save_one(ImageOf(work.cube, face), FaceTarget(job.output, face, job.face_naming));
        if (!status.Ok()) {
            return status;
        }
    }
    return {};
}

}  // namespace

namespace {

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

Status RunConversionJob(const ConversionJob& job, const JobEvents& events,
                        int32_t& pass_milliseconds, JobTimes* times) {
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
    Work work(job, events, ChoosePlan(job), deep, watch.get());
    // A panorama or view too large for this machine is refused before the
    // source is read; a cube map's size is known once the panorama is.
    if (!job.to_layout) {
        const int height = job.to_view ? (job.height > 0 ? job.height : job.width) : job.width / 2;
        const Status too_large =
            ResultSizeRefusal(work, job.width, height, ResultBytesPerPixel(work));
        if (!too_large.Ok()) {
            return too_large;
        }
    }
    const Status loaded = Load(work, input);
    milestones.loaded = milestones.last_row = MillisecondClock();
    if (!loaded.Ok()) {
        return loaded;
    }
    work.xmp = PanoramaXmp(job);
    if (CancelledAt(work, 0)) {
        return CancelledStatus(job);
    }
    PassBegins(work);
    if ((work.plan == Plan::kExact && !deep) || SavesBesideGeneralPass(work)) {
        try {
            const Status status =
                work.plan == Plan::kExact
                    ? ExactPassAndSave(work, pass_milliseconds, milestones.last_row)
                    : FilteredPassAndSave(work, pass_milliseconds, milestones.last_row);
            if (status.Ok() && watch != nullptr) {
                watch->Finished(RowsTotal(work));
            }
            return status;
        } catch (const JobCancelled&) {
            return CancelledStatus(job);
        }
    }
    const int32_t start = MillisecondClock();
    Pass(work);
    milestones.last_row = MillisecondClock();
    pass_milliseconds = WrappingDifference(milestones.last_row, start);
    work.source_faces = {};
    work.source.reset();  // its memory is free for the encoder
    if (CancelledAt(work, RowsTotal(work))) {
        return CancelledStatus(job);
    }
    SaveBegins(work);
    return Save(work);
}
