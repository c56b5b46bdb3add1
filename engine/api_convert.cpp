// Convert and ConvertFile: the public options checked (in the converter's
// words, without its dashes) and turned into one ConversionJob, which
// RunConversionJob carries out. ConvertFile's job reads and writes files, as
// the converter's does; Convert's job takes its source already decoded (the
// pixmaps the decoders would have made of the same samples) and hands its
// result back instead of saving it, so both run the same steps and passes.
// The caller's callbacks become the job's events, each call guarded.
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cube2latlon/convert.h"
#include "cube2latlon/cube2latlon.h"
#include "engine/api_adapters.h"
#include "engine/conversion_job.h"
#include "engine/conversion_limits.h"
#include "engine/layout_source.h"
#include "engine/output_checks.h"
#include "engine/parallel_pass.h"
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
              static_cast<int>(Filter::kLanczos3) == static_cast<int>(SampleFilter::kLanczos3));
static_assert(static_cast<int>(CubeMapLayout::kHcross) - 1 ==
                  static_cast<int>(::CubeLayout::kHcross) &&
              static_cast<int>(CubeMapLayout::kFaces) - 1 ==
                  static_cast<int>(::CubeLayout::kFaces));

namespace {

// The most threads a conversion takes, as the converter's --jobs.
constexpr int kMaxJobs = 1024;

enum class Direction { kIntoPanorama, kIntoCubeMap, kIntoView };

Status DirectionOf(const Projection& from, const Projection& to, Direction& direction) {
    if (to.IsCubeMap() && to.layout == CubeMapLayout::kAuto) {
        return BadOptions("", "a cube map made needs a layout; auto is for a source");
    }
    for (const Projection* view : {&from, &to}) {
        const FieldOfView& fov = view->fov;
        if (!view->IsView()) {
            continue;
        }
        if (!FindViewRow(view->view)) {
            return BadOptions("", "a view needs one of " + ViewNameList() + ", not view " +
                                      std::to_string(static_cast<int>(view->view)));
        }
        if (!(fov.horizontal >= 0 && fov.horizontal <= 360 && fov.vertical >= 0 &&
              fov.vertical <= 360 && fov.diagonal >= 0 && fov.diagonal <= 360)) {
            return BadOptions("", "fields of view need degrees from 0 (unset) to 360");
        }
        const bool given = fov.horizontal > 0 || fov.vertical > 0 || fov.diagonal > 0;
        if (view == &from && given && !TakesFieldOfView(from.view)) {
            return BadOptions("", std::string("a ") + ViewKindName(from.view) +
                                      " source shows a fixed part of the sphere; it takes no "
                                      "input field of view");
        }
        if (view == &from && fov.diagonal > 0 && (fov.horizontal > 0 || fov.vertical > 0)) {
            return BadOptions("",
                              "in-d-fov sets both fields of view; give it alone, or in-h-fov "
                              "and in-v-fov");
        }
        if (view->height < 0 || view->height > kMaxConvertWidth) {
            return BadOptions("", "a view's height needs 0 (its width) or a number from 1 to " +
                                      std::to_string(kMaxConvertWidth));
        }
    }
    direction = to.IsCubeMap() ? Direction::kIntoCubeMap
                : to.IsView()  ? Direction::kIntoView
                               : Direction::kIntoPanorama;
    return {};
}

// A view's fields of view as the engine asks for them.
FieldOfViewRequest RequestOf(const FieldOfView& fov) {
    FieldOfViewRequest request;
    if (fov.horizontal > 0) {
        request.horizontal = fov.horizontal;
    }
    if (fov.vertical > 0) {
        request.vertical = fov.vertical;
    }
    if (fov.diagonal > 0) {
        request.diagonal = fov.diagonal;
    }
    return request;
}

std::string NumberText(double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

SamplingOptions SamplingOf(const ConvertOptions& options) {
    SamplingOptions sampling;
    sampling.filter = EngineFilter(options.filter);
    sampling.supersample = options.supersample;
    sampling.turn = {options.yaw, options.pitch, options.roll};
    return sampling;
}

// What a view's size and fields of view cannot be, in the converter's words.
Status ViewMistake(const ConvertOptions& options, const Projection& to) {
    const int height = to.height != 0 ? to.height : options.height;
    if (height < 0 || height > kMaxConvertWidth) {
        return BadOptions("", "height needs 0 (the width) or a number from 1 to " +
                                  std::to_string(kMaxConvertWidth) + ", not " +
                                  std::to_string(height));
    }
    if (options.geometry == Geometry::kExact) {
        return BadOptions("",
                          "a view is made with pixel centres; the exact geometry is for a "
                          "panorama");
    }
    const struct {
        const char* name;
        double degrees;
    } fields[] = {
        {"h-fov", to.fov.horizontal}, {"v-fov", to.fov.vertical}, {"d-fov", to.fov.diagonal}};
    const ViewRow& row = RowOf(to.view);
    // A measure that grows without end before a half turn (flat's tangent,
    // across and down; cylindrical's, down) bounds its fields of view.
    const bool bounded_both = row.across.field_below > 0 && row.down.field_below > 0;
    bool given = false;
    for (const auto& field : fields) {
        if (!(field.degrees >= 0 && field.degrees <= 360)) {
            return BadOptions("", std::string(field.name) +
                                      " needs degrees above 0, up to 360, not " +
                                      NumberText(field.degrees));
        }
        given = given || field.degrees > 0;
        if (bounded_both && field.degrees >= row.across.field_below) {
            return BadOptions("", std::string("a ") + row.names[0] +
                                      " view needs fields of view under " +
                                      NumberText(row.across.field_below) + " degrees");
        }
    }
    if (!row.takes_fov && given) {
        return BadOptions("", std::string("a ") + ViewKindName(to.view) +
                                  " view has its own extent; it takes no field of view");
    }
    if (to.fov.diagonal > 0 && (to.fov.horizontal > 0 || to.fov.vertical > 0)) {
        return BadOptions("", "d-fov sets both fields of view; give it alone, or h-fov and v-fov");
    }
    if (!bounded_both && row.down.field_below > 0 && to.fov.vertical >= row.down.field_below) {
        return BadOptions("", std::string("a ") + row.names[0] + " view needs v-fov under " +
                                  NumberText(row.down.field_below) + " degrees");
    }
    return {};
}

// What the options ask that cannot be done, or nothing.
Status OptionsMistake(const ConvertOptions& options, const Projection& to, Direction direction) {
    if (options.limits.largest_image_bytes < 0 ||
        !(options.limits.memory_share > 0 && options.limits.memory_share <= 1)) {
        return BadOptions("",
                          "limits need a largest image of 0 (none) or more bytes and a "
                          "memory share above 0, at most 1");
    }
    if (options.supersample < 1 || options.supersample > kMaxSupersample) {
        return BadOptions("", "supersample needs a number from 1 to " +
                                  std::to_string(kMaxSupersample) + ", not " +
                                  std::to_string(options.supersample));
    }
    const struct {
        const char* name;
        double degrees;
    } turns[] = {{"yaw", options.yaw}, {"pitch", options.pitch}, {"roll", options.roll}};
    for (const auto& turn : turns) {
        if (!(turn.degrees >= -360 && turn.degrees <= 360)) {
            return BadOptions("", std::string(turn.name) + " needs degrees from -360 to 360, not " +
                                      NumberText(turn.degrees));
        }
    }
    if (options.jobs < 0 || options.jobs > kMaxJobs) {
        return BadOptions("", "jobs needs 0 (every core) or a number from 1 to " +
                                  std::to_string(kMaxJobs) + ", not " +
                                  std::to_string(options.jobs));
    }
    if (direction == Direction::kIntoCubeMap) {
        if (options.face_size < 0 || options.face_size > kMaxConvertFaceSize) {
            return BadOptions("",
                              "face size needs 0 (the panorama's width / 4) or a number from "
                              "1 to " +
                                  std::to_string(kMaxConvertFaceSize) + ", not " +
                                  std::to_string(options.face_size));
        }
        if (options.geometry == Geometry::kExact) {
            return BadOptions("",
                              "a cube map is made with the centred geometry; the exact "
                              "geometry is for a panorama");
        }
        return {};
    }
    if (direction == Direction::kIntoView) {
        if (options.width < 1 || options.width > kMaxConvertWidth) {
            return BadOptions("", "a view's width needs a number from 1 to " +
                                      std::to_string(kMaxConvertWidth) + ", not " +
                                      std::to_string(options.width));
        }
        return ViewMistake(options, to);
    }
    if (options.width < 2 || options.width > kMaxConvertWidth || options.width % 2 != 0) {
        return BadOptions("", "width needs an even number from 2 to " +
                                  std::to_string(kMaxConvertWidth) + ", not " +
                                  std::to_string(options.width));
    }
    if (options.geometry == Geometry::kExact && !IsPlainSampling(SamplingOf(options))) {
        return BadOptions("",
                          "filters, supersampling and turns sample at pixel and texel centres "
                          "and need the centred geometry; the exact geometry reads one "
                          "texel per pixel with cube2latlon's scales");
    }
    return {};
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

// The job both calls share: the two sides, geometry, sampling, sizes.
ConversionJob JobOf(const ConvertOptions& options, const Projection& from, const Projection& to,
                    Direction direction) {
    ConversionJob job;
    job.from = SideOf(from, 0);
    job.to = SideOf(to, to.height != 0 ? to.height : options.height);
    job.sampling = SamplingOf(options);
    const bool centred = options.geometry == Geometry::kCentred ||
                         direction == Direction::kIntoView ||
                         (options.geometry == Geometry::kAuto && !IsPlainSampling(job.sampling));
    job.geometry = centred ? PanoramaGeometry::kCentred : PanoramaGeometry::kExact;
    job.width = options.width;
    job.face_size = options.face_size;
    job.jobs = options.jobs > 0 ? options.jobs : UsableCores();
    return job;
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

bool NamesSixFaces(const std::string& path) {
    return path.find(kFacePlaceholder) != std::string::npos;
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
        Direction direction = Direction::kIntoPanorama;
        Status mistake = DirectionOf(from, to, direction);
        if (mistake.Ok()) {
            mistake = OptionsMistake(options, to, direction);
        }
        if (!mistake.Ok()) {
            return mistake;
        }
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
        ConversionJob job = JobOf(options, from, to, direction);
        if (six) {
            job.from.layout = ::CubeLayout::kFaces;
        }
        job.input = six ? std::string(kFacePlaceholder) + " face" : "input image";
        job.input_name = six ? "input faces" : "input image";
        job.format = FormatOfSamples(options.samples, options.keep_alpha);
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
        if (to.layout == CubeMapLayout::kFaces && direction == Direction::kIntoCubeMap) {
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
        Direction direction = Direction::kIntoPanorama;
        Status mistake = DirectionOf(options.from, options.to, direction);
        if (mistake.Ok()) {
            mistake = OptionsMistake(convert, options.to, direction);
        }
        FileFormat format = options.write.format;
        if (mistake.Ok() && format == FileFormat::kByExtension) {
            mistake = FormatOfPath(output_path, format);
        }
        if (!mistake.Ok()) {
            return mistake;
        }
        if (options.write.compression < 0 || options.write.compression > 9) {
            return BadOptions(output_path, "compression needs a level from 0 to 9, not " +
                                               std::to_string(options.write.compression));
        }
        const TImageCodec& codec = CodecOf(format);
        if (convert.samples == SampleType::kF32 && !codec.holds_floats) {
            return BadOptions(
                output_path,
                "f32 samples are written as " +
                    ListWrittenTitles([](const TImageCodec& row) { return row.holds_floats; }) +
                    "; " + std::string(codec.title) +
                    (codec.holds_sixteen_bits ? " holds u8 or u16" : " holds u8"));
        }
        // The samples asked for, where the format has a choice: 16 bits, or
        // floats of a format that also holds 8 bits (TIFF).
        int depth = 8;
        if (convert.samples == SampleType::kU16 && codec.holds_sixteen_bits) {
            depth = 16;
        } else if (convert.samples == SampleType::kF32 && codec.holds_eight_bits) {
            depth = 32;
        }
        const OutputFormat written{&codec,
                                   depth,
                                   convert.keep_alpha,
                                   options.write.compression,
                                   options.write.quality,
                                   EngineMetadata(options.write.metadata)};
        const std::string cannot_hold = FormatMistake(written, {"u16 samples", "keeping alpha"});
        if (!cannot_hold.empty()) {
            return BadOptions(output_path, cannot_hold);
        }
        if (options.write.quality < 1 || options.write.quality > 100) {
            return BadOptions(output_path, "quality needs a number from 1 to 100, not " +
                                               std::to_string(options.write.quality));
        }
        const bool faces_in =
            options.from.IsCubeMap() && options.from.layout == CubeMapLayout::kFaces;
        const bool faces_out =
            direction == Direction::kIntoCubeMap && options.to.layout == CubeMapLayout::kFaces;
        for (const auto& [faces, path] :
             {std::pair{faces_in, input_path}, std::pair{faces_out, output_path}}) {
            if (faces && !NamesSixFaces(path)) {
                return BadOptions(path,
                                  "six faces need a name holding {face}, e.g. sky-{face}.png");
            }
        }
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
        ConversionJob job = JobOf(convert, options.from, options.to, direction);
        job.input = input_path;
        job.input_name = input_path;
        job.output = {output_path, output_path, nullptr};
        job.format = written;
        return Run(job, convert.limits, callbacks);
    });
}

}  // namespace cube2latlon
