// Convert, ConvertFile and MakeTileSet: the public options checked (in the converter's
// words, without its dashes) and turned into one ConversionJob, which
// RunConversionJob carries out. ConvertFile's job reads and writes files, as
// the converter's does; Convert's job takes its source already decoded (the
// pixmaps the decoders would have made of the same samples) and hands its
// result back instead of saving it, so both run the same steps and passes.
// The caller's callbacks become the job's events, each call guarded.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cube2latlon/convert.h"
#include "cube2latlon/cube2latlon.h"
#include "cube2latlon/tiles.h"
#include "engine/api_adapters.h"
#include "engine/conversion_job.h"
#include "engine/conversion_limits.h"
#include "engine/job_rules.h"
#include "engine/layout_source.h"
#include "engine/output_checks.h"
#include "engine/parallel_pass.h"
#include "engine/tile_set_job.h"
#include "image/codec_registry.h"
#include "image/codec_table.h"
#include "image/image_limits_scope.h"
#include "image/loader.h"
#include "projection/projection_names.h"

#ifndef C2L_VERSION
#error "C2L_VERSION must name the project version"
#endif

namespace cube2latlon {

// The public enums name the engine's values in the engine's order.
static_assert(static_cast<int>(CubeFace::kRight) == static_cast<int>(::CubeFace::kRight) &&
              static_cast<int>(CubeFace::kBack) == static_cast<int>(::CubeFace::kBack) &&
              kCubeFaceCount == ::kCubeFaceCount);
static_assert(static_cast<int>(Filter::kNearest) == static_cast<int>(SampleFilter::kNearest) &&
              static_cast<int>(Filter::kMitchell) == static_cast<int>(SampleFilter::kMitchell));
static_assert(static_cast<int>(CubeMapLayout::kHcross) - 1 ==
                  static_cast<int>(::CubeLayout::kHcross) &&
              static_cast<int>(CubeMapLayout::kFaces) - 1 ==
                  static_cast<int>(::CubeLayout::kFaces));

namespace {

// The options as the library's callers name them (its fields, the
// converter's words without their dashes), in JobField order.
constexpr JobFieldWords kLibraryWords = {
    "from",           "to",       "layout",      "width",         "height",      "face size",
    "geometry",       "filter",   "supersample", "yaw",           "pitch",       "roll",
    "rotation order", "h-offset", "v-offset",    "h-fov",         "v-fov",       "d-fov",
    "in-h-fov",       "in-v-fov", "in-d-fov",    "in-forder",     "in-frot",     "out-forder",
    "out-frot",       "jobs",     "u16 samples", "keeping alpha", "f32 samples", "compression",
    "quality",        "format",   "tile size",   "fallback size", "limits",      "frame size",
    "input",          "output"};

// A view's fields of view as the engine asks for them: each but 0 (unset), so
// the rule book sees a negative one.
FieldOfViewRequest RequestOf(const FieldOfView& fov) {
    FieldOfViewRequest request;
    if (fov.horizontal != 0) {
        request.horizontal = fov.horizontal;
    }
    if (fov.vertical != 0) {
        request.vertical = fov.vertical;
    }
    if (fov.diagonal != 0) {
        request.diagonal = fov.diagonal;
    }
    return request;
}

// A projection as the job names it; height: a view's.
JobProjection SideOf(const Projection& projection, int height) {
    if (projection.IsCubeMap()) {
        return JobProjection::CubeMap(EngineLayout(projection.layout));
    }
    if (projection.IsView()) {
        return JobProjection::View(static_cast<ViewProjection>(projection.view),
                                   RequestOf(projection.fov), height);
    }
    return JobProjection::Panorama();
}

// The one mapping of the public options into a job: the two sides, geometry,
// sampling, sizes. The sizes of another kind of result than to's are not read.
ConversionJob JobOf(const ConvertOptions& options, const Projection& from, const Projection& to) {
    ConversionJob job;
    job.from = SideOf(from, 0);
    job.to = SideOf(to, to.height != 0 ? to.height : options.height);
    job.sampling.filter = EngineFilter(options.filter);
    job.sampling.supersample = options.supersample;
    ViewTurn& turn = job.sampling.turn;
    turn.yaw = options.yaw;
    turn.pitch = options.pitch;
    turn.roll = options.roll;
    // Three letters or fewer, else none the rule book takes.
    const std::string& order = options.rotation_order;
    const size_t length = std::min<size_t>(order.size(), 3);
    std::copy_n(order.begin(), length, turn.order);
    turn.order[length] = 0;
    if (order.size() > 3) {
        turn.order[0] = '?';
    }
    turn.mirror_across = options.h_flip;
    turn.mirror_down = options.v_flip;
    turn.mirror_depth = options.d_flip;
    turn.offset_right = options.h_offset;
    turn.offset_down = options.v_offset;
    job.input_frame.mirror_across = options.ih_flip;
    job.input_frame.mirror_down = options.iv_flip;
    job.input_frame.transposed = options.in_trans;
    job.output_frame.transposed = options.out_trans;
    SetFaceLetters(job.input_frame.face_order, options.in_forder);
    SetFaceLetters(job.input_frame.face_turns, options.in_frot);
    SetFaceLetters(job.output_frame.face_order, options.out_forder);
    SetFaceLetters(job.output_frame.face_turns, options.out_frot);
    const bool centred = options.geometry == Geometry::kCentred || to.IsView() ||
                         (options.geometry == Geometry::kAuto && !IsPlainSampling(job.sampling));
    job.geometry = centred ? PanoramaGeometry::kCentred : PanoramaGeometry::kExact;
    job.width = to.IsCubeMap() ? 0 : options.width;
    job.face_size = to.IsCubeMap() ? options.face_size : 0;
    job.jobs = options.jobs;
    return job;
}

// Why the job made of options cannot run, as a status naming output_path
// where the reason is about the file written; ok when it can.
Status RefusalOf(const ConversionJob& job, const ConvertOptions& options,
                 const std::string& output_path = "") {
    JobRequest request{job, {}};
    // The exact geometry asks for something (a panorama's scales); centred
    // and auto take what suits.
    if (options.geometry == Geometry::kExact) {
        request.given.set(static_cast<size_t>(JobField::kGeometry));
    }
    request.floats = options.samples == SampleType::kF32;
    request.largest_image_bytes = options.limits.largest_image_bytes;
    request.memory_share = options.limits.memory_share;
    const JobRefusal refusal = ::RefusalOf(request, kLibraryWords);
    if (!refusal.Refused()) {
        return {};
    }
    return BadOptions(refusal.about_output ? output_path : "", refusal.reason);
}

// The caller's callbacks as the job's events. Every call is guarded: one that
// raises cancels the conversion, which then ends in kInternal saying so.
class EventBridge {
  public:
    explicit EventBridge(const Callbacks& callbacks) : callbacks_(callbacks) {
        if (callbacks.warning) {
            events.warn = [this](const std::string& line) {
                Call([&] { callbacks_.warning(line); });
            };
        }
        if (callbacks.progress) {
            events.rows_made = [this](int rows_done, int rows_total) {
                Call([&] { callbacks_.progress(Progress{rows_done, rows_total}); });
            };
        }
        if (callbacks.progress || callbacks.cancel) {
            // Asked as well when only progress is told, so a raise can stop it.
            events.cancel_requested = [this] {
                bool cancel = false;
                if (callbacks_.cancel) {
                    Call([&] { cancel = callbacks_.cancel(); });
                }
                return cancel || Raised();
            };
        }
    }

    // The job's status, or the raise that ended it.
    Status Outcome(const Status& status) {
        const std::lock_guard<std::mutex> held(turn_);
        return raised_ ? Status{Status::kInternal, "", "a callback raised: " + raise_} : status;
    }

    JobEvents events;

  private:
    template <typename Body>
    void Call(Body body) {
        try {
            body();
        } catch (const std::exception& error) {
            Note(error.what());
        } catch (...) {
            Note("an exception of no standard type");
        }
    }

    void Note(const char* what) {
        const std::lock_guard<std::mutex> held(turn_);
        if (!raised_) {
            raised_ = true;
            raise_ = what;
        }
    }

    bool Raised() {
        const std::lock_guard<std::mutex> held(turn_);
        return raised_;
    }

    const Callbacks& callbacks_;
    std::mutex turn_;
    bool raised_ = false;  // under turn_
    std::string raise_;    // under turn_
};

Status Run(const ConversionJob& job, const Limits& limits, const Callbacks& callbacks) {
    InstallPixmapLoaders();
    const ImageLimitsScope limited(limits.largest_image_bytes, limits.memory_share);
    EventBridge bridge(callbacks);
    int32_t pass_milliseconds = 0;
    const Status status = RunConversionJob(job, bridge.events, pass_milliseconds);
    return bridge.Outcome(status);
}

// The files a path names: six face files for a name holding {face}, else itself.
std::vector<std::string> FileNamesOf(const std::string& path, bool six_faces) {
    if (!six_faces) {
        return {path};
    }
    std::vector<std::string> names;
    for (const ::CubeFace face : ::kCubeFaces) {
        names.push_back(FaceFileName(path, face));
    }
    return names;
}

// The output format that gives results of samples in memory: the PNG of that
// depth, or floats (OpenEXR's, which keep alpha).
OutputFormat FormatOfSamples(SampleType samples, bool keep_alpha) {
    switch (samples) {
        case SampleType::kU8:
            return {&kPngCodec, 8, keep_alpha, 0, 90, PanoramaMetadata::kAuto};
        case SampleType::kU16:
            return {&kPngCodec, 16, keep_alpha, 0, 90, PanoramaMetadata::kAuto};
        case SampleType::kF32:
            break;
    }
    return {&kExrCodec, 8, keep_alpha, 0, 90, PanoramaMetadata::kAuto};
}

}  // namespace

std::optional<::CubeLayout> EngineLayout(CubeMapLayout layout) {
    if (layout == CubeMapLayout::kAuto) {
        return std::nullopt;
    }
    return static_cast<::CubeLayout>(static_cast<int>(layout) - 1);
}

::SampleFilter EngineFilter(Filter filter) { return static_cast<::SampleFilter>(filter); }

const char* CubeFaceName(CubeFace face) { return ::CubeFaceName(static_cast<::CubeFace>(face)); }

const char* CubeMapLayoutName(CubeMapLayout layout) {
    const std::optional<::CubeLayout> engine = EngineLayout(layout);
    return engine ? ::CubeLayoutName(*engine) : "auto";
}

std::optional<CubeMapLayout> CubeMapLayoutNamed(std::string_view name) {
    if (name == "auto") {
        return CubeMapLayout::kAuto;
    }
    const std::optional<::CubeLayout> engine = ::CubeLayoutNamed(name);
    if (!engine) {
        return std::nullopt;
    }
    return static_cast<CubeMapLayout>(static_cast<int>(*engine) + 1);
}

const char* FilterName(Filter filter) { return SampleFilterName(EngineFilter(filter)); }

const char* ViewKindName(ViewKind view) { return ::ViewProjectionName(view); }

namespace {

Projection PublicProjection(const ::NamedProjection& named) {
    switch (named.kind) {
        case ::NamedProjection::kCubeMap:
            return Projection::CubeMap(
                named.layout ? static_cast<CubeMapLayout>(static_cast<int>(*named.layout) + 1)
                             : CubeMapLayout::kAuto);
        case ::NamedProjection::kView:
            return Projection::View(named.view);
        case ::NamedProjection::kPanorama:
            break;
    }
    return Projection::Equirectangular();
}

}  // namespace

std::optional<Projection> ProjectionNamed(std::string_view name) {
    const std::optional<::NamedProjection> named = ParseProjectionName(name);
    if (!named) {
        return std::nullopt;
    }
    return PublicProjection(*named);
}

std::span<const ProjectionName> ProjectionNames() {
    static const std::vector<ProjectionName> names = [] {
        std::vector<ProjectionName> all;
        for (const ProjectionNameRow& row : ProjectionNameTable()) {
            all.push_back(
                {row.name.c_str(), PublicProjection(row.projection), row.own, row.source_only});
        }
        return all;
    }();
    return names;
}

std::optional<Filter> FilterNamed(std::string_view name) {
    const std::optional<SampleFilter> filter = SampleFilterNamed(name);
    if (!filter) {
        return std::nullopt;
    }
    return static_cast<Filter>(*filter);
}

const char* Version() { return C2L_VERSION; }

Status Convert(std::span<const Image> input, const Projection& from, const Projection& to,
               const ConvertOptions& options, Output& output, const Callbacks& callbacks) {
    return Guarded([&]() -> Status {
        const bool six =
            from.IsCubeMap() && (from.layout == CubeMapLayout::kFaces ||
                                 (from.layout == CubeMapLayout::kAuto && input.size() == 6));
        const size_t images = six ? kCubeFaceCount : 1;
        if (input.size() != images) {
            return BadOptions("", std::string(six ? "a cube map in the faces layout is six images"
                                                  : "a panorama, or a cube map in one image, is "
                                                    "one image") +
                                      ", not " + std::to_string(input.size()));
        }
        ConversionJob job = JobOf(options, from, to);
        job.format = FormatOfSamples(options.samples, options.keep_alpha);
        const Status refusal = RefusalOf(job, options);
        if (!refusal.Ok()) {
            return refusal;
        }
        job.jobs = job.jobs > 0 ? job.jobs : UsableCores();
        if (six) {
            job.from.layout = ::CubeLayout::kFaces;
        }
        job.input = six ? std::string(kFacePlaceholder) + " face" : "input image";
        job.input_name = six ? "input faces" : "input image";
        // The pass is deep when the result is, or the source holds what only
        // the deep chain reads (floats, linear light).
        bool deep = job.format.IsDeep();
        for (size_t i = 0; i < input.size(); ++i) {
            if (input[i].Empty()) {
                return {Status::kBadInput,
                        six ? FaceFileName(job.input, ::kCubeFaces[i]) : job.input,
                        "an empty image"};
            }
            deep = deep || input[i].Samples() == SampleType::kF32 ||
                   input[i].ColourEncoding() == Encoding::kLinear;
        }
        PreloadedSource source;
        source.deep = deep;
        for (const Image& image : input) {
            source.images.push_back({deep ? DeepPixmapOf(image) : NarrowPixmapOf(image),
                                     image.ColourEncoding() == Encoding::kLinear});
        }
        job.preloaded = &source;
        std::vector<PixmapRef> results;
        job.result_sink = [&results](std::vector<PixmapRef>& images) { results = images; };
        const Status status = Run(job, options.limits, callbacks);
        if (!status.Ok()) {
            return status;
        }
        // The result as the file would hold it once decoded.
        const int channels = options.keep_alpha ? 4 : 3;
        const Encoding encoding =
            options.samples == SampleType::kF32 ? Encoding::kLinear : Encoding::kSrgb;
        auto image_of = [&](const PixmapRef& pixels) {
            return pixels->format == PIXEL_RGBA_FLOAT
                       ? ImageOfDeep(pixels, channels, options.samples, encoding)
                       : ImageOfNarrow(pixels);
        };
        Output made;
        if (to.IsCubeMap() && to.layout == CubeMapLayout::kFaces) {
            for (int face = 0; face < kCubeFaceCount; ++face) {
                made.faces[face] = image_of(results[face]);
                if (made.faces[face].Empty()) {
                    return OutOfMemory();
                }
            }
        } else {
            made.image = image_of(results.front());
            if (made.image.Empty()) {
                return OutOfMemory();
            }
        }
        output = std::move(made);
        return {};
    });
}

Status Convert(const Image& input, const Projection& from, const Projection& to,
               const ConvertOptions& options, Output& output, const Callbacks& callbacks) {
    return Convert(std::span<const Image>(&input, 1), from, to, options, output, callbacks);
}

Status ConvertFile(const std::string& input_path, const std::string& output_path,
                   const ConvertFileOptions& options, const Callbacks& callbacks) {
    return Guarded([&]() -> Status {
        const ConvertOptions& convert = options.convert;
        FileFormat format = options.write.format;
        if (format == FileFormat::kByExtension) {
            const Status unknown = FormatOfPath(output_path, format);
            if (!unknown.Ok()) {
                return unknown;
            }
        }
        const TImageCodec& codec = CodecOf(format);
        // The samples asked for, where the format has a choice: 16 bits, or
        // floats of a format that also holds 8 bits (TIFF).
        int depth = 8;
        if (convert.samples == SampleType::kU16 && codec.holds_sixteen_bits) {
            depth = 16;
        } else if (convert.samples == SampleType::kF32 && codec.holds_eight_bits) {
            depth = 32;
        }
        ConversionJob job = JobOf(convert, options.from, options.to);
        job.input = input_path;
        job.input_name = input_path;
        job.output = {output_path, output_path, nullptr};
        job.format = {&codec,
                      depth,
                      convert.keep_alpha,
                      options.write.compression,
                      options.write.quality,
                      EngineMetadata(options.write.metadata)};
        const Status refusal = RefusalOf(job, convert, output_path);
        if (!refusal.Ok()) {
            return refusal;
        }
        const bool faces_in = job.from.IsCubeMap() && job.from.layout == ::CubeLayout::kFaces;
        const bool faces_out = job.to.IsCubeMap() && job.to.layout == ::CubeLayout::kFaces;
        // Where it writes, before anything is read: never over an input, and
        // into a folder that is there.
        const std::string same_file =
            SameFileRefusal(FileNamesOf(input_path, faces_in), FileNamesOf(output_path, faces_out));
        if (!same_file.empty()) {
            return BadOptions("", same_file);
        }
        const std::string folder = FolderRefusal(FolderOf(output_path));
        if (!folder.empty()) {
            return {Status::kCannotWrite, output_path, folder};
        }
        job.jobs = job.jobs > 0 ? job.jobs : UsableCores();
        return Run(job, convert.limits, callbacks);
    });
}

Status MakeTileSet(const std::string& input_path, const std::string& output_folder,
                   const TileSetOptions& options, const Callbacks& callbacks) {
    return Guarded([&]() -> Status {
        const ConvertOptions& convert = options.convert;
        TileSetJob tiles;
        tiles.request.viewer = TileViewerNamed(options.viewer);
        if (tiles.request.viewer == nullptr) {
            return BadOptions(
                "", "viewer needs " + TileViewerNames() + ", not \"" + options.viewer + "\"");
        }
        tiles.request.tile_size = options.tile_size;
        tiles.request.face_size = options.face_size;
        tiles.request.fallback_size = options.fallback_size;
        tiles.request.format = &CodecOf(options.format);
        tiles.request.quality = options.quality;
        tiles.request.script_base = options.viewer_base;
        const ConversionJob job = JobOf(convert, options.from, Projection::Equirectangular());
        JobRequest request{job, {}};
        request.tiles = &tiles.request;
        request.largest_image_bytes = convert.limits.largest_image_bytes;
        request.memory_share = convert.limits.memory_share;
        const JobRefusal refusal = ::RefusalOf(request, kLibraryWords);
        if (refusal.Refused()) {
            return BadOptions("", refusal.reason);
        }
        const std::string folder = FolderRefusal(FolderOf(output_folder));
        if (!folder.empty()) {
            return {Status::kCannotWrite, output_folder, folder};
        }
        tiles.input = input_path;
        tiles.input_name = input_path;
        tiles.output = output_folder;
        // A cube map of no layout named: the source found from the file, as
        // the converter's --from auto finds it (a panorama too).
        tiles.from = job.from.IsCubeMap() && !job.from.layout ? JobProjection::Auto() : job.from;
        tiles.sampling = job.sampling;
        tiles.jobs = job.jobs > 0 ? job.jobs : UsableCores();
        tiles.replace = options.force;
        InstallPixmapLoaders();
        const ImageLimitsScope limited(convert.limits.largest_image_bytes,
                                       convert.limits.memory_share);
        EventBridge bridge(callbacks);
        return bridge.Outcome(RunTileSetJob(tiles, bridge.events));
    });
}

}  // namespace cube2latlon
