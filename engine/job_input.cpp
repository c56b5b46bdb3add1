// Opening and decoding a job's files. A file is opened with OpenSourceFile
// (regular files only, refused before a byte is read otherwise); bytes already
// read are decoded from memory and let go of once decoded.
#include "engine/job_input.h"

#include <utility>

#include "engine/layout_source.h"
#include "engine/run_messages.h"
#include "image/deep_loader.h"
#include "image/source_file.h"

namespace {

// Whether input names six face files.
bool NamesSixFaces(const ConversionJob& job) {
    return !job.to_layout && !(job.to_view && job.from_panorama) &&
           (job.layout == CubeLayout::kFaces ||
            (!job.layout && job.input.find(kFacePlaceholder) != std::string::npos));
}

}  // namespace

JobInput::JobInput(const ConversionJob& job)
    : job_(job),
      first_name_(NamesSixFaces(job) ? FaceFileName(job.input, kCubeFaces[0]) : job.input) {}

std::string JobInput::DisplayName(const std::string& name) const {
    return name == job_.input ? job_.input_name : name;
}

void JobInput::OpenFirst() {
    if (first_opened_) {
        return;
    }
    first_opened_ = true;
    if (job_.input_bytes == nullptr) {
        first_stream_ = OpenSourceFile(first_name_, first_failure_);
    }
}

std::unique_ptr<TStream> JobInput::Open(const std::string& name, LoadFailure& failure) {
    if (name == first_name_) {
        OpenFirst();
        if (first_stream_ != nullptr) {
            return std::move(first_stream_);
        }
        failure = first_failure_;
        return nullptr;
    }
    return OpenSourceFile(name, failure);
}

bool JobInput::StartsDeepOnly() {
    if (job_.input_bytes != nullptr) {
        const std::string& bytes = *job_.input_bytes;
        return IsDeepOnlyData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    OpenFirst();
    if (first_stream_ == nullptr) {
        return false;
    }
    uint8_t head[4];
    const size_t got = first_stream_->Read(head, sizeof head);
    first_stream_->Seek(0);
    return IsDeepOnlyData(head, got);
}

PixmapRef JobInput::LoadNarrow(const std::string& name, LoadFailure& failure,
                               TDecodeWatcher* watcher) {
    if (job_.input_bytes != nullptr && name == job_.input) {
        TMemoryStream stream(std::move(*job_.input_bytes));
        std::string().swap(*job_.input_bytes);
        return LoadPixmapFromStream(stream, &failure);
    }
    std::unique_ptr<TStream> stream = Open(name, failure);
    return stream != nullptr ? LoadPixmapFromStream(*stream, &failure, watcher) : nullptr;
}

bool JobInput::LoadDeep(const std::string& name, TDeepImage& image, LoadFailure& failure) {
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
    const ImageLoader load = [&](const std::string& name, LoadFailure& failure) {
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
        single_load = failure;
        if (image != nullptr && !failure.notice.empty()) {
            notices.push_back(DisplayName(name) + ": " + failure.notice);
        }
        return image;
    };
    const CubeSource source = LoadCubeSource(job_.input, job_.input_name, job_.layout, load);
    if (!source.refusal.empty()) {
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

Status JobInput::LoadPanorama(bool deep, PixmapRef& panorama, bool& linear,
                              std::vector<std::string>& warnings) {
    LoadFailure failure;
    linear = false;
    if (deep) {
        TDeepImage decoded;
        if (LoadDeep(job_.input, decoded, failure)) {
            panorama = decoded.pixels;
            linear = decoded.linear;
        }
    } else {
        panorama = LoadNarrow(job_.input, failure, nullptr);
    }
    if (panorama == nullptr) {
        return StatusOfLine(Status::kBadInput, job_.input_name,
                            DescribeLoadFailure(job_.input_name, failure));
    }
    if (!failure.notice.empty()) {
        warnings.push_back(job_.input_name + ": " + failure.notice);
    }
    return {};
}
