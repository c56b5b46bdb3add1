// The conversion's step list, the same for every direction and depth: open
// and load the source (refusals and warnings), create the result, the timed
// pass, save. What differs is the pass and the writer, chosen once as a plan:
//   cross      8-bit horizontal cross, exact geometry: the vector row sampler,
//              the save beside the pass, begun while the cross still decodes
//   faces      8-bit cube map in any layout or geometry, filtered or not
//   deep       floats (16-bit, alpha, Radiance, OpenEXR) from any layout
//   cube       a panorama into a cube map, 8-bit
//   deep cube  the same on floats
//   view       a panorama or a cube map into a flat, fisheye, cylindrical or
//              mercator view, at either depth
#include "engine/conversion_job.h"

#include <memory>
#include <vector>

#include "base/clock.h"
#include "engine/cube_faces.h"
#include "engine/deep_pass.h"
#include "engine/early_pass.h"
#include "engine/face_pass.h"
#include "engine/filtered_pass.h"
#include "engine/job_input.h"
#include "engine/layout_source.h"
#include "engine/parallel_pass.h"
#include "engine/pixel_pass.h"

namespace {

enum class Plan { kExact, kGeneral, kNearestBack };

Plan ChoosePlan(const ConversionJob& job) {
    if (job.to_view) {
        return Plan::kGeneral;
    }
    if (job.to_layout) {
        return IsPlainSampling(job.sampling) ? Plan::kNearestBack : Plan::kGeneral;
    }
    return job.geometry == PanoramaGeometry::kExact ? Plan::kExact : Plan::kGeneral;
}

int32_t MillisecondsSince(int32_t start) { return WrappingDifference(MillisecondClock(), start); }

Status CannotSave(const std::string& name, const SaveFailure& failure) {
    return StatusOfLine(Status::kCannotWrite, name, DescribeSaveFailure(name, failure));
}

// The target of one face file when target names six.
OutputTarget FaceTarget(const OutputTarget& target, CubeFace face) {
    const std::string file = FaceFileName(target.file, face);
    return {file, file, nullptr};
}

// Everything the steps share.
struct Work {
    Work(const ConversionJob& job_to_do, const JobEvents& job_events, Plan chosen, bool floats)
        : job(job_to_do), events(job_events), plan(chosen), deep(floats) {}

    const ConversionJob& job;
    const JobEvents& events;
    const Plan plan;
    const bool deep;         // the source and the result are PIXEL_RGBA_FLOAT
    CubeFaces source_faces;  // a cube-map source
    PixmapRef source;        // a panorama source
    bool linear = false;     // the source's values are linear light
    PixmapRef panorama;      // the result, for a cube-map source
    CubeFaces cube;          // the result, for a panorama source
    ViewFrame frame;         // of a view result (held in panorama)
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

PixmapRef NewPanorama(const ConversionJob& job, int format,
                      TPixmap::PageFaulting faulting = TPixmap::kFaultNow) {
    return TPixmap::Create(job.width, job.width / 2, format, kRowAlignment, faulting);
}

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
        const std::string shape = PanoramaShapeWarning(*work.source, job.input_name);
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

// Step 1: the source, loaded and checked; its warnings said.
Status Load(Work& work, JobInput& input) {
    const ConversionJob& job = work.job;
    const bool deep = work.deep;
    std::vector<std::string> warnings;
    if (job.to_view) {
        return LoadForView(work, input);
    }
    if (job.to_layout) {
        const Status status = input.LoadPanorama(deep, work.source, work.linear, warnings);
        if (!status.Ok()) {
            return status;
        }
        Warn(work, warnings);
        int face_size = 0;
        const std::string refusal =
            PanoramaRefusal(*work.source, job.face_size, job.input_name, face_size);
        if (!refusal.empty()) {
            return StatusOfLine(Status::kBadInput, job.input_name, refusal);
        }
        const std::string shape = PanoramaShapeWarning(*work.source, job.input_name);
        if (!shape.empty()) {
            Warn(work, {shape});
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
        job.input_bytes == nullptr) {
        work.panorama = NewPanorama(job, PIXEL_RGB888, TPixmap::kFaultOnUse);
        work.early = std::make_unique<EarlyPass>(*work.panorama, job.jobs, &work.rows_done);
    }
    const Status status =
        input.LoadCubeMap(deep, work.early.get(), work.source_faces, work.linear, warnings);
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

// The 8-bit exact pass and its save: on one job the save follows the pass; on
// more the save runs beside it, each row encoded once made.
Status ExactPassAndSave(Work& work, int32_t& pass_milliseconds) {
    const ConversionJob& job = work.job;
    const CubeFaces& faces = work.source_faces;
    TPixmap& panorama = *work.panorama;
    SaveFailure failure;
    auto save = [&](PngRowFeed* feed) {
        return SavePng(panorama, job.output, job.format.compression, failure, feed);
    };
    bool saved = false;
    if (work.early != nullptr && work.early->Adopt(faces.images.front())) {
        PassStarted(work, panorama.height);
        saved = work.early->FinishWithSave([&](PngRowFeed& feed) { return save(&feed); },
                                           pass_milliseconds);
        PassEnded(work);
    } else {
        work.early.reset();
        work.rows_done = 0;
        PassStarted(work, panorama.height);
        const int32_t start = MillisecondClock();
        if (job.jobs == 1) {
            RunParallelExactPass(faces, panorama, 1, &work.rows_done);
            pass_milliseconds = MillisecondsSince(start);
            PassEnded(work);
            saved = save(nullptr);
        } else {
            int32_t end = start;
            saved = RunParallelExactPassWithSave(
                faces, panorama, job.jobs, &work.rows_done,
                [&](PngRowFeed& feed) { return save(&feed); }, end);
            pass_milliseconds = WrappingDifference(end, start);
            PassEnded(work);
        }
    }
    return saved ? Status{} : CannotSave(job.output.name, failure);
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
            if (job.to_view && job.from_panorama) {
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
            RunCubePass(*work.source, work.cube, job.jobs);
            break;
    }
}

// Step 4: the save, of the panorama or of the cube map (one image, or six face
// files), deep images first brought into the output's encoding.
Status Save(Work& work) {
    const ConversionJob& job = work.job;
    const bool deep = work.deep;
    auto save_one = [&](TPixmap& image, const OutputTarget& target) {
        SaveFailure failure;
        bool saved = false;
        if (deep) {
            ConvertPanoramaEncoding(image, work.linear, job.format.IsLinear());
            saved = SaveDeep(image, job.format, target, failure);
        } else {
            saved = SavePng(image, target, job.format.compression, failure);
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
        const Status status = save_one(ImageOf(work.cube, face), FaceTarget(job.output, face));
        if (!status.Ok()) {
            return status;
        }
    }
    return {};
}

}  // namespace

Status RunConversionJob(const ConversionJob& job, const JobEvents& events,
                        int32_t& pass_milliseconds) {
    pass_milliseconds = 0;
    JobInput input(job);
    const bool deep = job.format.IsDeep() || input.StartsDeepOnly();
    Work work(job, events, ChoosePlan(job), deep);
    const Status loaded = Load(work, input);
    if (!loaded.Ok()) {
        return loaded;
    }
    if (work.plan == Plan::kExact && !deep) {
        return ExactPassAndSave(work, pass_milliseconds);
    }
    const int32_t start = MillisecondClock();
    Pass(work);
    pass_milliseconds = MillisecondsSince(start);
    work.source_faces = {};
    work.source.reset();  // its memory is free for the encoder
    return Save(work);
}
