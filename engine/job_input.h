// The source of one conversion, each of its files opened once: the first file
// is opened before anything is decoded, so its first bytes tell its kind, and
// is then decoded from that same stream; the other face files are opened as
// they are loaded. Bytes already read (a pipe's) are decoded from memory; a
// source already decoded (the library's in-memory conversion) is taken as it is.
// Loads a cube map in any layout, or a panorama, at 8 bits or deep (floats),
// with the notices of data that was not whole as warning lines.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/conversion_job.h"
#include "engine/cube_faces.h"
#include "engine/job_progress.h"
#include "image/decode_watcher.h"
#include "image/deep_image.h"
#include "image/loader.h"
#include "image/stream.h"
#include "sampling/cropped_panorama_reads.h"

class JobInput {
  public:
    explicit JobInput(const ConversionJob& job);

    // Whether the first file holds what only the deep chain keeps (Radiance,
    // OpenEXR, a 16-bit or float TIFF); an 8-bit WebP or TIFF is read at 8
    // bits as PNG and JPEG are. False when it cannot be opened: the load says why.
    bool StartsDeepOnly();

    // A cube map in the job's layout (none: by the name or the image's shape):
    // 8-bit pixmaps, or with deep PIXEL_RGBA_FLOAT ones (linear set for
    // Radiance and OpenEXR). watcher hears of a single file's rows as they are
    // decoded (8 bits only). The warnings about the source go to warnings.
    Status LoadCubeMap(bool deep, TDecodeWatcher* watcher, CubeFaces& faces, bool& linear,
                       std::vector<std::string>& warnings);

    // From now on the files' bytes read are counted in load (the whole load is
    // 1000 units a file).
    void CountReadsIn(PhaseCount& load);

    // A panorama: one image, 8-bit or deep as for LoadCubeMap, and what its
    // GPano XMP says of it (engine/cropped_panorama.h).
    // watcher hears of the rows decoded as for LoadCubeMap.
    Status LoadPanorama(bool deep, PixmapRef& panorama, bool& linear,
                        std::vector<std::string>& warnings, TDecodeWatcher* watcher = nullptr);

    // A single image whose kind the job leaves to auto, found in this order:
    // its GPano XMP names it equirectangular (loaded as LoadPanorama), its
    // shape is a cube-map layout's (4:3 hcross, 3:4 vcross, 6:1, 1:6, 3:2:
    // into faces), or it is 2:1 within 1% (a panorama); otherwise refused,
    // naming --from. found gets the kind, faces or image the source.
    Status LoadFound(bool deep, TDecodeWatcher* watcher, JobProjection& found, CubeFaces& faces,
                     PixmapRef& image, bool& linear, std::vector<std::string>& warnings);

    // Whether the job's source is six face files.
    bool NamesSixFaces() const;

    // After LoadPanorama: the file's GPano XMP named it an equirectangular
    // panorama, so its aspect is as meant.
    bool NamedEquirectangular() const { return named_equirectangular_; }
    // After LoadPanorama: where the image lies in the larger panorama its
    // GPano XMP says it was cropped from; none for a whole panorama.
    const std::optional<PanoramaCrop>& Crop() const { return crop_; }

  private:
    // The stream for the file named name: the first file's, opened already, or
    // one opened now. Null with failure set.
    std::unique_ptr<TStream> Open(const std::string& name, LoadFailure& failure);
    // stream, counting its reads as the next file's share of the load.
    std::unique_ptr<TStream> Counted(std::unique_ptr<TStream> stream);
    void OpenFirst();
    PixmapRef LoadNarrow(const std::string& name, LoadFailure& failure, TDecodeWatcher* watcher);
    // Each image unpacked as the job's input frame says (engine/frame_packing.h).
    bool LoadDeep(const std::string& name, TDeepImage& image, LoadFailure& failure);
    bool LoadDeepPacked(const std::string& name, TDeepImage& image, LoadFailure& failure);
    std::string DisplayName(const std::string& name) const;
    // The preloaded image a file of this name would hold.
    const PreloadedSource::Image& Preloaded(const std::string& name) const;

    const ConversionJob& job_;
    std::string first_name_;
    bool first_opened_ = false;
    std::unique_ptr<TStream> first_stream_;
    LoadFailure first_failure_;
    PhaseCount* load_count_ = nullptr;
    int files_counted_ = 0;
    bool named_equirectangular_ = false;
    std::optional<PanoramaCrop> crop_;
};
