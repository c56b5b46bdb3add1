// Opening and decoding a job's files. A file is opened with OpenSourceFile
// (regular files only, refused before a byte is read otherwise); bytes already
// read are decoded from memory and let go of once decoded; a source already in
// memory is taken as it is, each image by the name its file would have.
#include "engine/job_input.h"

#include <cmath>
#include <optional>
#include <utility>

#include "engine/cropped_panorama.h"
#include "engine/layout_source.h"
#include "engine/read_progress_stream.h"
#include "engine/run_messages.h"
#include "image/codec_registry.h"
#include "image/codec_table.h"
#include "image/deep_loader.h"
#include "image/gpano_xmp.h"
#include "image/source_file.h"
#include "image/xmp_locate.h"
#include "projection/cube_layouts.h"

namespace {

// The load's progress units per file.
constexpr int64_t kFileUnits = 1000;

// Whether input names six face files: a cube map in the faces layout, or
// in none (auto) with {face} in its name.
bool SixFaceFiles(const ConversionJob& job) {
    const JobProjection& from = job.from;
    const bool cube_or_auto = from.IsCubeMap() || from.kind == JobProjection::kAuto;
    return cube_or_auto &&
           (from.layout == CubeLayout::kFaces ||
            (!from.layout && job.input.find(kFacePlaceholder) != std::string::npos));
}

// A refusal line without the "name: " it starts with: the phrase a decoder's
// failure carries, the load putting the name back in front.
std::string WithoutName(const std::string& name, const std::string& line) {
    const std::string prefix = name + ": ";
    return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line;
}

// Whether a header's width x height is the shape of a cube-map layout.
bool HasLayoutShape(long long width, long long height) {
    return width <= kMaxImageSide && height <= kMaxImageSide &&
           LayoutOfShape(static_cast<int>(width), static_cast<int>(height)).has_value();
}

// Why --from auto cannot tell what a width x height image is (none of the
// cube layouts' shapes, nor 2:1 within 1%), without the name; "" when it can.
// Asked from the header too, so an image of no known shape is refused before
// any of its pixels are made.

std::string AutoShapeRefusal(long long width, long long height) {
    if (HasLayoutShape(width, height)) {
        return "";
    }
    if (height > 0 && std::fabs(static_cast<double>(width) / height / 2 - 1) <= 0.01) {
        return "";
    }
    return "a " + std::to_string(width) + " x " + std::to_string(height) +
           " image has none of the shapes --from auto knows (2:1 equirect, " + KnownShapes() +
           "); name what it is with --from: equirect, a layout or a view";
}

}  // namespace

JobInput::JobInput(const ConversionJob& job)
    : job_(job),
      first_name_(SixFaceFiles(job) ? FaceFileName(job.input, kCubeFaces[0], job.face_naming)
                                    : job.input) {}

std::string JobInput::DisplayName(const std::string& name) const {
    return name == job_.input ? job_.input_name : name;
}

void JobInput::OpenFirst() {
    if (first_opened_) {
        return;
    }
    first_opened_ = true;
    if (job_.input_bytes == nullptr && job_.preloaded == nullptr) {
        first_stream_ = OpenSourceFile(first_name_, first_failure_);
    }
}

void JobInput::CountReadsIn(PhaseCount& load) {
    load_count_ = &load;
    load.total = kFileUnits * (SixFaceFiles(job_) ? kCubeFaceCount : 1);
}

std::unique_ptr<TStream> JobInput::Counted(std::unique_ptr<TStream> stream) {
    if (stream == nullptr || load_count_ == nullptr) {
        return stream;
    }
    const int64_t start = kFileUnits * files_counted_++;
    return std::make_unique<ReadProgressStream>(std::move(stream), *load_count_, start, kFileUnits);
}

std::unique_ptr<TStream> JobInput::Open(const std::string& name, LoadFailure& failure) {
    if (name == first_name_) {
        OpenFirst();
        if (first_stream_ != nullptr) {
            return Counted(std::move(first_stream_));
        }
        failure = first_failure_;
        return nullptr;
    }
    return Counted(OpenSourceFile(name, failure));
}

const PreloadedSource::Image& JobInput::Preloaded(const std::string& name) const {
    const std::vector<PreloadedSource::Image>& images = job_.preloaded->images;
    if (images.size() == kCubeFaceCount) {
        for (size_t i = 0; i < images.size(); ++i) {
            if (name == FaceFileName(job_.input, kCubeFaces[i], job_.face_naming)) {
                return images[i];
            }
        }
    }
    return images.front();
}

bool JobInput::StartsDeepOnly() {
    if (job_.preloaded != nullptr) {
        return job_.preloaded->deep;
    }
    if (job_.input_bytes != nullptr) {
        const std::string& bytes = *job_.input_bytes;
        return IsDeepData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    OpenFirst();
    if (first_stream_ == nullptr) {
        return false;
    }
    uint8_t head[kCodecSniffBytes];
    const size_t got = first_stream_->Read(head, sizeof head);
    first_stream_->Seek(0);
    if (!DepthNeedsWholeFile(head, got)) {
        return IsDeepOnlyData(head, got);
    }
    // Its samples are told by a directory that may lie anywhere in the file.
    const long size = first_stream_->Size();
    if (size < 0 || static_cast<unsigned long long>(size) > 2ULL * MaxImageBytes()) {
        return true;  // the deep load says why it cannot be read
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    const size_t read = first_stream_->Read(bytes.data(), bytes.size());
    first_stream_->Seek(0);
    return IsDeepData(reinterpret_cast<const uint8_t*>(bytes.data()), read);
}

PixmapRef JobInput::LoadNarrow(const std::string& name, LoadFailure& failure,
                               TDecodeWatcher* watcher) {
    PixmapRef image;
    if (job_.preloaded != nullptr) {
        image = Preloaded(name).pixels;
    } else if (job_.input_bytes != nullptr && name == job_.input) {
        const std::unique_ptr<TStream> stream =
            Counted(std::make_unique<TMemoryStream>(std::move(*job_.input_bytes)));
        std::string().swap(*job_.input_bytes);
        image = LoadNarrowImageFromStream(*stream, &failure);
    } else {
        std::unique_ptr<TStream> stream = Open(name, failure);
        image = stream != nullptr ? LoadNarrowImageFromStream(*stream, &failure, watcher) : nullptr;
    }
    return image != nullptr ? UnpackedFrame(image, job_.input_frame) : nullptr;
}

bool JobInput::LoadDeep(const std::string& name, TDeepImage& image, LoadFailure& failure) {
    if (!LoadDeepPacked(name, image, failure)) {
        return false;
    }
    image.pixels = UnpackedFrame(image.pixels, job_.input_frame);
    return true;
}

bool JobInput::LoadDeepPacked(const std::string& name, TDeepImage& image, LoadFailure& failure) {
    if (job_.preloaded != nullptr) {
        const PreloadedSource::Image& preloaded = Preloaded(name);
        image.pixels = preloaded.pixels;
        image.linear = preloaded.linear;
        if (image.pixels->format != PIXEL_RGBA_FLOAT) {
            // 8-bit pixels for a deep pass: widened as the deep chain widens
            // what the ordinary chain decodes, v / 255.
            const TPixmap& narrow = *preloaded.pixels;
            image.pixels =
                TPixmap::Create(narrow.width, narrow.height, PIXEL_RGBA_FLOAT, kRowAlignment);
            for (int y = 0; y < narrow.height; ++y) {
                for (int x = 0; x < narrow.width; ++x) {
                    WritePixel(*image.pixels, x, y, ReadPixel(narrow, x, y));
                }
            }
        }
        return true;
    }
    if (job_.input_bytes != nullptr && name == job_.input) {
        const bool loaded = LoadDeepImage(*job_.input_bytes, image, failure);
        std::string().swap(*job_.input_bytes);  // the file's bytes are done with
        return loaded;
    }
    std::unique_ptr<TStream> stream = Open(name, failure);
    return stream != nullptr && LoadDeepImageFromStream(*stream, image, failure);
}

Status JobInput::LoadCubeMap(bool deep, TDecodeWatcher* watcher, CubeFaces& faces, bool& linear,
                             std::vector<std::string>& warnings) {
    // Each file's notice, and the first file's whole load (for the warnings of
    // a single horizontal cross).
    std::vector<std::string> notices;
    LoadFailure single_load;
    int files = 0;
    bool mixed = false;
    linear = false;
    // The first face's name and size, once loaded, for the shape the later
    // faces must have.
    std::string first_face;
    int first_face_size = 0;
    const bool six_faces = SixFaceFiles(job_);
    const ImageLoader load = [&](const std::string& name, LoadFailure& failure) {
        const std::string display = DisplayName(name);
        // The decoders refuse a shape the layout cannot use from the header,
        // in the words the whole image's check would use.
        const ScopedImageShapeCheck shape([&](long long width, long long height) {
            if (job_.input_frame.transposed) {
                std::swap(width, height);
            }
            return WithoutName(
                display, six_faces
                             ? FaceShapeRefusal(display, width, height, first_face, first_face_size)
                             : CubeImageShapeRefusal(display, width, height, job_.from.layout));
        });
        PixmapRef image;
        if (deep) {
            TDeepImage decoded;
            if (LoadDeep(name, decoded, failure)) {
                mixed = mixed || (files > 0 && decoded.linear != linear);
                linear = decoded.linear;
                image = decoded.pixels;
            }
        } else {
            image = LoadNarrow(name, failure, watcher);
        }
        ++files;
        if (image == nullptr) {
            NameFormatsRead(failure);
        } else if (first_face_size == 0) {
            first_face = display;
            first_face_size = image->width;
        }
        single_load = failure;
        if (image != nullptr && !failure.notice.empty()) {
            notices.push_back(DisplayName(name) + ": " + failure.notice);
        }
        return image;
    };
    const CubeSource source =
        LoadCubeSource(job_.input, job_.input_name, job_.from.layout, load, job_.face_naming);
    if (!source.refusal.empty()) {
        // A refusal of one of six faces names that face's file.
        for (const CubeFace face : kCubeFaces) {
            const std::string name = DisplayName(FaceFileName(job_.input, face, job_.face_naming));
            if (SixFaceFiles(job_) && source.refusal.rfind(name + ": ", 0) == 0) {
                return StatusOfLine(Status::kBadInput, name, source.refusal);
            }
        }
        return StatusOfLine(Status::kBadInput, job_.input_name, source.refusal);
    }
    if (mixed) {
        return {Status::kBadInput, job_.input_name,
                "the six faces must be all linear light (Radiance HDR, OpenEXR) or all not "
                "(PNG, JPEG)"};
    }
    faces = source.faces;
    // A single horizontal cross gets the cross's own warnings (a shape that is
    // not 4:3 among them); any other layout's shape was checked, and only the
    // files' notices remain.
    warnings = faces.layout == CubeLayout::kHcross
                   ? SourceWarnings(job_.input_name, *faces.images.front(), single_load)
                   : notices;
    return {};
}

bool JobInput::NamesSixFaces() const { return SixFaceFiles(job_); }

Status JobInput::LoadPanorama(bool deep, PixmapRef& panorama, bool& linear,
                              std::vector<std::string>& warnings, TDecodeWatcher* watcher) {
    LoadFailure failure;
    linear = false;
    // The XMP first: the decode lets go of the bytes and of the stream.
    std::string xmp;
    if (job_.input_bytes != nullptr) {
        TMemoryView bytes(job_.input_bytes->data(), job_.input_bytes->size());
        xmp = ReadXmpPacket(bytes);
    } else if (job_.preloaded == nullptr) {
        OpenFirst();
        if (first_stream_ != nullptr) {
            xmp = ReadXmpPacket(*first_stream_);
        }
    }
    {
        // A panorama cut into faces of its width's quarter must give a face
        // size the converter makes: refused from the header. One with GPano
        // metadata is checked once its metadata is read with its size.
        const bool named = ReadGPanoXmp(xmp).has_value();
        const bool found_by_shape = job_.from.kind == JobProjection::kAuto && !named;
        const ScopedImageShapeCheck shape([&](long long width, long long height) {
            if (job_.input_frame.transposed) {
                std::swap(width, height);
            }
            if (found_by_shape) {
                const std::string refusal = AutoShapeRefusal(width, height);
                if (!refusal.empty()) {
                    return refusal;
                }
            }
            // Found by its shape, it is a panorama unless a layout's shape says otherwise.
            const bool panorama =
                job_.from.IsPanorama() || (found_by_shape && !HasLayoutShape(width, height));
            const bool faces_from_width = panorama && job_.to.IsCubeMap() && !named;
            int face_size = 0;
            return faces_from_width && width <= kMaxImageSide && height <= kMaxImageSide
                       ? WithoutName(
                             job_.input_name,
                             PanoramaRefusal(static_cast<int>(width), static_cast<int>(height),
                                             job_.face_size, job_.input_name, face_size))
                       : std::string();
        });
        if (deep) {
            TDeepImage decoded;
            if (LoadDeep(job_.input, decoded, failure)) {
                panorama = decoded.pixels;
                linear = decoded.linear;
            }
        } else {
            panorama = LoadNarrow(job_.input, failure, watcher);
        }
    }
    if (panorama == nullptr) {
        NameFormatsRead(failure);
        return StatusOfLine(Status::kBadInput, job_.input_name,
                            DescribeLoadFailure(job_.input_name, failure));
    }
    if (!failure.notice.empty()) {
        warnings.push_back(job_.input_name + ": " + failure.notice);
    }
    const SourceGPano gpano =
        ReadSourceGPano(xmp, panorama->width, panorama->height, job_.input_name);
    if (!gpano.refusal.empty()) {
        return StatusOfLine(Status::kBadInput, job_.input_name, gpano.refusal);
    }
    if (!gpano.warning.empty()) {
        warnings.push_back(gpano.warning);
    }
    named_equirectangular_ = gpano.named_equirectangular;
    crop_ = gpano.crop;
    return {};
}

Status JobInput::LoadFound(bool deep, TDecodeWatcher* watcher, JobProjection& found,
                           CubeFaces& faces, PixmapRef& image, bool& linear,
                           std::vector<std::string>& warnings) {
    const Status status = LoadPanorama(deep, image, linear, warnings, watcher);
    if (!status.Ok()) {
        return status;
    }
    // The metadata first: a panorama it names keeps whatever shape it has.
    if (named_equirectangular_) {
        found = JobProjection::Panorama();
        return {};
    }
    if (const std::optional<CubeLayout> layout = LayoutOfShape(image->width, image->height)) {
        found = JobProjection::CubeMap(layout);
        const CubeSource cube = FitCubeImage(image, job_.input_name, *layout);
        if (!cube.refusal.empty()) {
            return StatusOfLine(Status::kBadInput, job_.input_name, cube.refusal);
        }
        faces = cube.faces;
        image.reset();
        return {};
    }
    if (PanoramaShapeWarning(*image, job_.input_name).empty()) {
        found = JobProjection::Panorama();
        return {};
    }
    return {Status::kBadInput, job_.input_name, AutoShapeRefusal(image->width, image->height)};
}
