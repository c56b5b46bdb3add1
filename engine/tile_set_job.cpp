// The tile set's step list: refuse a full folder, load, plan, then level by
// level the faces from the sphere and their tiles, the fallback faces and the
// preview strip, the viewer's files, and the folder put in place.
#include "engine/tile_set_job.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/cube_faces.h"
#include "engine/job_input.h"
#include "engine/parallel_pass.h"
#include "engine/sampled_pass.h"
#include "image/codec_table.h"
#include "image/tile_folder.h"

namespace {

// Where a viewer's face texel (i, j) lies on the engine's faces: face, and
// the texel u0 + i du_i + j du_j, v0 + i dv_i + j dv_j (a viewer's face is
// one of ours turned or mirrored).
struct FaceTexelMap {
    CubeFace face;
    int u0, v0, du_i, du_j, dv_i, dv_j;
};

ViewDirection DirectionOf(const TileFace& face, int i, int j, int s) {
    const double a = -1 + 2 * (i + 0.5) / s;
    const double b = -1 + 2 * (j + 0.5) / s;
    return {face.centre.x + a * face.right.x + b * face.down.x,
            face.centre.y + a * face.right.y + b * face.down.y,
            face.centre.z + a * face.right.z + b * face.down.z};
}

FaceTexelMap MapOf(const TileFace& face, int s) {
    const auto texel = [&](int i, int j) {
        const FacePoint point = FacePointOf(DirectionOf(face, i, j, s));
        return std::pair{point.face, std::pair{TexelIndex(point.au, s), TexelIndex(point.av, s)}};
    };
    const auto [ours, origin] = texel(0, 0);
    FaceTexelMap map{ours, origin.first, origin.second, 0, 0, 0, 0};
    if (s > 1) {
        const auto across = texel(s - 1, 0).second;
        const auto down = texel(0, s - 1).second;
        map.du_i = (across.first - origin.first) / (s - 1);
        map.dv_i = (across.second - origin.second) / (s - 1);
        map.du_j = (down.first - origin.first) / (s - 1);
        map.dv_j = (down.second - origin.second) / (s - 1);
    }
    return map;
}

// Copies the viewer's face texels x0 .. x0 + w - 1, y0 .. y0 + h - 1 from
// the face at address into tile (RGB888, w x h) at row offset top.
void CutTile(const FaceAddress& address, const FaceTexelMap& map, int x0, int y0, TPixmap& tile,
             int top = 0) {
    for (int y = 0; y < tile.height - top; ++y) {
        uint8_t* out = tile.pixels + static_cast<ptrdiff_t>(y + top) * tile.pitch;
        const int j = y0 + y;
        for (int x = 0; x < tile.width; ++x, out += 3) {
            const int i = x0 + x;
            const int u = map.u0 + i * map.du_i + j * map.du_j;
            const int v = map.v0 + i * map.dv_i + j * map.dv_j;
            std::memcpy(out, address.origin + u * address.step_u + v * address.step_v, 3);
        }
    }
}

void CutTile(const CubeFaces& faces, const FaceTexelMap& map, int x0, int y0, TPixmap& tile,
             int top = 0) {
    CutTile(AddressOfFace(faces, map.face), map, x0, y0, tile, top);
}

// The band of our face's rows that holds the viewer's face rows y0 .. y1 - 1
// (a viewer's face is ours, upright or half turned: never a row across ours).
CubeBand BandOf(const FaceTexelMap& map, int y0, int y1) {
    return {map.face, map.dv_j > 0 ? map.v0 + y0 : map.v0 - (y1 - 1), y1 - y0};
}

Status CannotWrite(const std::string& name, const SaveFailure& failure) {
    return StatusOfLine(Status::kCannotWrite, name, DescribeSaveFailure(name, failure));
}

// A panorama half as wide and high (an even width, at least 2), each pixel
// the mean of the four beneath it, rows dealt out to jobs threads.
PixmapRef HalvedPanorama(const TPixmap& panorama, int jobs) {
    const int width = panorama.width / 2;
    const int height = std::max(1, panorama.height / 2);
    const PixmapRef half = TPixmap::Create(width, height, PIXEL_RGB888, kRowAlignment);
    const StripWatchScope unwatched(nullptr);
    RunInRowStrips(height, jobs, [&](int row_begin, int row_end) {
        for (int y = row_begin; y < row_end; ++y) {
            const int y0 = std::min(2 * y, panorama.height - 1);
            const int y1 = std::min(2 * y + 1, panorama.height - 1);
            uint8_t* out = half->pixels + static_cast<ptrdiff_t>(y) * half->pitch;
            for (int x = 0; x < width; ++x, out += 3) {
                const uint32_t quad[] = {
                    ReadPixel(panorama, 2 * x, y0), ReadPixel(panorama, 2 * x + 1, y0),
                    ReadPixel(panorama, 2 * x, y1), ReadPixel(panorama, 2 * x + 1, y1)};
                for (int channel = 0; channel < 3; ++channel) {
                    const int shift = 16 - 8 * channel;
                    int sum = 2;
                    for (const uint32_t argb : quad) {
                        sum += static_cast<int>((argb >> shift) & 255);
                    }
                    out[channel] = static_cast<uint8_t>(sum / 4);
                }
            }
        }
    });
    return half;
}

// The job's work once the source is loaded.
class TileWork {
  public:
    TileWork(const TileSetJob& job, const TilePlan& plan, const PassSource& source,
             TTileFolder& folder, const JobEvents& events)
        : job_(job), plan_(plan), source_(source), folder_(folder), events_(events) {
        for (const TileLevel& level : plan.levels) {
            rows_total_ += kCubeFaceCount * level.face_size;
        }
    }

    // The source for faces of size s: the panorama itself, or for a coarse
    // level its halvings (each the mean of four pixels, kept for the next
    // level) down to the narrowest still at least as fine as the level, so
    // the filter widens by its footprint over a few texels rather than
    // hundreds.
    PassSource SourceFor(int s) {
        PassSource source = source_;
        if (source.shape == PassShape::kPanorama) {
            const TPixmap* finest = source.image;
            // A face texel spans 2 / s at its centre, a panorama pixel 2 pi / W.
            const auto fine_enough = [&](int width) { return width >= 3.15 * s; };
            for (size_t k = 0;; ++k) {
                const TPixmap& coarser = k == 0 ? *source_.image : *halvings_[k - 1];
                if (coarser.width < 4 || coarser.width % 2 != 0 ||
                    !fine_enough(coarser.width / 2)) {
                    break;
                }
                if (k == halvings_.size()) {
                    halvings_.push_back(HalvedPanorama(coarser, job_.jobs));
                }
                finest = halvings_[k].get();
            }
            source.image = finest;
        }
        return source;
    }

    // The faces of size s, whole, from the sphere.
    CubeFaces FacesOf(int s) {
        CubeFaces faces = CreateCubeFaces(CubeLayout::kFaces, s, PIXEL_RGB888);
        PassTarget target;
        target.shape = PassShape::kCubeMap;
        target.faces = &faces;
        RunGeneralPass(SourceFor(s), target, job_.sampling, job_.jobs);
        return faces;
    }

    TEncodeRequest Request() const {
        TEncodeRequest request;
        request.quality = plan_.quality;
        request.compression = 6;
        return request;
    }

    // Every tile of level, a row of tiles of one face at a time: the row's
    // texels made from the sphere, then its tiles cut and encoded by jobs
    // threads, so only one row of tiles is held.
    Status WriteLevel(const TileLevel& level) {
        const int s = level.face_size;
        const int tile = plan_.tile_size;
        std::vector<FaceTexelMap> maps;
        std::vector<CubeBand> bands;
        std::vector<std::pair<int, int>> rows;  // each band's viewer face and row of tiles
        for (int face = 0; face < kCubeFaceCount; ++face) {
            maps.push_back(MapOf(plan_.viewer->faces[static_cast<size_t>(face)], s));
            for (int row = 0; row < level.tiles; ++row) {
                bands.push_back(BandOf(maps.back(), row * tile, std::min(s, (row + 1) * tile)));
                rows.emplace_back(face, row);
            }
        }
        const PixmapRef band_texels =
            TPixmap::Create(s, std::min(s, tile), PIXEL_RGB888, kRowAlignment);
        Status status;
        size_t next = 0;
        RunGeneralPassInBands(
            SourceFor(s), s, bands, job_.sampling, job_.jobs,
            [&](const CubeBand&) -> TPixmap& { return *band_texels; },
            [&](const CubeBand& band) {
                const auto [face, row] = rows[next++];
                if (status.Ok()) {
                    status = WriteTileRow(level, face, row, band, maps[static_cast<size_t>(face)],
                                          *band_texels);
                }
                RowsMade(band.rows);
                if (status.Ok() && events_.cancel_requested && events_.cancel_requested()) {
                    status = {Status::kCancelled, job_.input_name, "cancelled"};
                }
            });
        return status;
    }

    // The job's events told of rows more rows made.
    void RowsMade(int rows) {
        rows_done_ += rows;
        if (events_.progress != nullptr) {
            events_.progress->pass.done = rows_done_;
        }
        if (events_.rows_made) {
            events_.rows_made(rows_done_, rows_total_);
        }
    }

    // The tiles of row of the viewer's face, cut from band (texels, its
    // pixmap) and encoded by jobs threads.
    Status WriteTileRow(const TileLevel& level, int face, int row, const CubeBand& band,
                        FaceTexelMap map, const TPixmap& texels) {
        const int s = level.face_size;
        map.v0 -= band.v0;  // the band's row 0 is the face's row v0
        const FaceAddress address{texels.pixels, 3, texels.pitch};
        return ForEach(level.tiles, [&](int column, SaveFailure& failure, std::string& name) {
            const int x0 = column * plan_.tile_size;
            const int y0 = row * plan_.tile_size;
            const PixmapRef tile =
                TPixmap::Create(std::min(plan_.tile_size, s - x0),
                                std::min(plan_.tile_size, s - y0), PIXEL_RGB888, kRowAlignment);
            CutTile(address, map, x0, y0, *tile);
            name = plan_.viewer->tile_path(plan_, level, face, row, column);
            return folder_.WriteImage(name, *tile, *plan_.format, Request(), failure);
        });
    }

    // The fallback faces, whole.
    Status WriteFallback() {
        if (plan_.fallback_size == 0) {
            return {};
        }
        const int s = plan_.fallback_size;
        const CubeFaces faces = FacesOf(s);
        return ForEach(6, [&](int face, SaveFailure& failure, std::string& name) {
            const PixmapRef image = TPixmap::Create(s, s, PIXEL_RGB888, kRowAlignment);
            CutTile(faces, MapOf(plan_.viewer->faces[static_cast<size_t>(face)], s), 0, 0, *image);
            name = plan_.viewer->fallback_path(plan_, face);
            return folder_.WriteImage(name, *image, *plan_.format, Request(), failure);
        });
    }

    // The preview strip: every face one below the other.
    Status WritePreview() {
        if (plan_.preview_size == 0) {
            return {};
        }
        const int s = plan_.preview_size;
        const CubeFaces faces = FacesOf(s);
        const PixmapRef strip = TPixmap::Create(s, 6 * s, PIXEL_RGB888, kRowAlignment);
        for (int k = 0; k < 6; ++k) {
            const int face = plan_.viewer->preview_faces[static_cast<size_t>(k)];
            const PixmapRef image =
                TPixmap::Borrow(strip->pixels + static_cast<ptrdiff_t>(k) * s * strip->pitch, s, s,
                                strip->pitch, PIXEL_RGB888, strip);
            CutTile(faces, MapOf(plan_.viewer->faces[static_cast<size_t>(face)], s), 0, 0, *image);
        }
        const std::string name = std::string(plan_.viewer->preview_path) + "." + plan_.Extension();
        SaveFailure failure;
        if (!folder_.WriteImage(name, *strip, *plan_.format, Request(), failure)) {
            return CannotWrite(job_.output + "/" + name, failure);
        }
        return {};
    }

  private:
    // Runs write(index, failure, name) for 0 .. count - 1 on jobs threads; the
    // first failure stops the rest.
    template <class Write>
    Status ForEach(int count, const Write& write) {
        std::atomic<int> next{0};
        std::atomic<bool> failed{false};
        SaveFailure first_failure;
        std::string first_name;
        std::mutex turn;
        const auto work = [&] {
            for (int index = next++; index < count && !failed; index = next++) {
                SaveFailure failure;
                std::string name;
                if (!write(index, failure, name)) {
                    const std::lock_guard<std::mutex> held(turn);
                    if (!failed.exchange(true)) {
                        first_failure = failure;
                        first_name = name;
                    }
                }
            }
        };
        std::vector<std::thread> helpers = StartHelpers(std::min(job_.jobs, count) - 1, work);
        work();
        JoinAll(helpers);
        if (failed) {
            return CannotWrite(job_.output + "/" + first_name, first_failure);
        }
        return {};
    }

    const TileSetJob& job_;
    const TilePlan& plan_;
    const PassSource& source_;
    TTileFolder& folder_;
    const JobEvents& events_;  // told of the rows made, asked to cancel
    int rows_total_ = 0;       // of every level's faces
    int rows_done_ = 0;
    std::vector<PixmapRef> halvings_;  // of a panorama source, each half the one before
};

// The conversion job the loader reads the source for.
ConversionJob LoadingJobOf(const TileSetJob& job) {
    ConversionJob loading;
    loading.input = job.input;
    loading.input_name = job.input_name;
    loading.from = job.from;
    loading.jobs = job.jobs;
    return loading;
}

}  // namespace

Status RunTileSetJob(const TileSetJob& job, const JobEvents& events, TilePlan* plan_out) {
    if (!job.replace && IsNonEmptyFolderOrFile(job.output)) {
        return {Status::kCannotWrite, job.output,
                "is there already and not an empty folder (replace it with --force)"};
    }
    const ConversionJob loading = LoadingJobOf(job);
    JobInput input(loading);
    if (events.progress != nullptr) {
        input.CountReadsIn(events.progress->load);
    }
    if (input.StartsDeepOnly()) {
        return {Status::kBadInput, job.input_name,
                "holds deep samples; a tile set is made from an 8-bit image (PNG, JPEG, WebP, "
                "TIFF)"};
    }
    JobProjection from = job.from;
    if (from.kind == JobProjection::kAuto && input.NamesSixFaces()) {
        from = JobProjection::CubeMap(std::nullopt);
    }
    CubeFaces faces;
    PixmapRef image;
    bool linear = false;
    std::vector<std::string> warnings;
    Status status;
    if (from.IsCubeMap()) {
        status = input.LoadCubeMap(false, nullptr, faces, linear, warnings);
    } else if (from.kind == JobProjection::kAuto) {
        status = input.LoadFound(false, nullptr, from, faces, image, linear, warnings);
    } else if (from.IsPanorama()) {
        status = input.LoadPanorama(false, image, linear, warnings);
    } else {
        return {Status::kBadInput, job.input_name,
                "a tile set is made from a panorama or a cube map, not a view"};
    }
    if (!status.Ok()) {
        return status;
    }
    if (from.IsPanorama() && input.Crop()) {
        return {Status::kBadInput, job.input_name,
                "a cropped panorama cannot make a tile set yet; its full panorama can"};
    }
    for (const std::string& line : warnings) {
        if (events.warn) {
            events.warn(line);
        }
    }
    TileRequest request = job.request;
    if (request.format == nullptr) {
        request.format = &kJpegCodec;
    }
    if (!request.script_base.empty() && !request.script_base.ends_with("/")) {
        request.script_base += "/";  // a folder's URL
    }
    TilePlan plan;
    const int natural =
        NaturalFaceSize(from.IsCubeMap(), from.IsCubeMap() ? faces.face_size : image->width);
    const std::string refusal = PlanTileSet(request, natural, plan);
    if (!refusal.empty()) {
        return {Status::kBadOptions, job.input_name, refusal};
    }
    if (plan_out != nullptr) {
        *plan_out = plan;
    }
    PassSource source;
    if (from.IsCubeMap()) {
        source.shape = PassShape::kCubeMap;
        source.faces = &faces;
    } else {
        source.shape = PassShape::kPanorama;
        source.image = image.get();
    }
    if (JobProgress* progress = events.progress) {
        int64_t rows = 0;
        for (const TileLevel& level : plan.levels) {
            rows += 6LL * level.face_size;
        }
        progress->load.done = progress->load.total.load();
        progress->pass.total = rows;
        progress->phase = JobPhase::kPass;
    }
    TTileFolder folder;
    SaveFailure failure;
    if (!folder.Open(job.output, failure)) {
        return CannotWrite(job.output, failure);
    }
    TileWork work(job, plan, source, folder, events);
    for (const TileLevel& level : plan.levels) {
        const Status written = work.WriteLevel(level);
        if (!written.Ok()) {
            return written;
        }
    }
    const Status fallback = work.WriteFallback();
    if (!fallback.Ok()) {
        return fallback;
    }
    const Status preview = work.WritePreview();
    if (!preview.Ok()) {
        return preview;
    }
    for (const TileSetText& text : plan.viewer->texts(plan)) {
        if (!folder.WriteText(text.path, text.text, failure)) {
            return CannotWrite(job.output + "/" + text.path, failure);
        }
    }
    if (events.progress != nullptr) {
        events.progress->phase = JobPhase::kSave;
    }
    if (!folder.Commit(failure)) {
        return CannotWrite(job.output, failure);
    }
    return {};
}
