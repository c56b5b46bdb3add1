// The lighting job's steps: load the source into a cube map of linear floats,
// refuse what no light can be made of, build the environment's pyramid, make
// the product on every core, and save it whole.
#include "engine/lighting_job.h"

#include <cmath>
#include <vector>

#include "engine/dfg_files.h"
#include "engine/lighting_face_files.h"
#include "engine/parallel_pass.h"
#include "engine/texture_containers.h"
#include "image/exr_codec.h"
#include "image/texture_file.h"
#include "lighting/lobe_convolution.h"
#include "projection/face_model.h"

namespace {

// Samples across and down each texel of the environment's cube map.
constexpr int kEnvironmentSupersample = 4;

bool PowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The rows the product's own work makes, after the environment's resample:
// its levels' rows through the row runner (level 0 of the chain counted too,
// though it is only copied), the table's rows; the harmonics' sum is quick
// and counts none.
int64_t ProductRows(const LightingJob& job) {
    switch (job.product) {
        case LightingProduct::kSpecular: {
            int64_t rows = 0;
            for (int k = 0; k < SpecularLevelCount(job.specular); ++k) {
                rows += 6LL * (job.specular.face_size >> k);
            }
            return rows;
        }
        case LightingProduct::kIrradiance:
            return 6LL * job.irradiance_face_size;
        case LightingProduct::kDfg:
            return job.dfg_size;
        case LightingProduct::kSphericalHarmonics:
            break;
    }
    return 0;
}

// The source as six faces of RGB floats (kCubeFaces order, the OpenGL order
// too) at its own face size, through a conversion job that hands its result
// over instead of saving it. Its pass is the first part of the job's: the
// progress's rows are the resample's and product_rows more.
Status LoadEnvironment(const LightingJob& job, const JobEvents& events, int64_t product_rows,
                       int& face_size, std::vector<float>& rgb) {
    ConversionJob load = job.source;
    load.to = JobProjection::CubeMap(CubeLayout::kFaces);
    load.face_size = 0;
    // Bilinear (which rings nowhere) at 4 x 4 samples a texel: the resample's
    // texels are means over their area, so the source's energy stays, a small
    // sun's too; the source's own turn stays the user's.
    load.sampling.filter = SampleFilter::kBilinear;
    load.sampling.supersample = kEnvironmentSupersample;
    load.geometry = PanoramaGeometry::kCentred;
    load.format = OutputFormat{};
    load.format.codec = &kExrCodec;
    load.format.depth = 32;
    load.output.file = job.output;
    load.output.name = job.output_name;
    std::vector<PixmapRef> faces;
    load.result_sink = [&faces](std::vector<PixmapRef>& images) { faces = images; };
    JobEvents load_events = events;
    load_events.pass_started = [&events, product_rows](const std::string& file, int rows,
                                                       const std::atomic<int>* rows_done) {
        if (events.pass_started) events.pass_started(file, rows, rows_done);
        if (events.progress != nullptr) events.progress->pass.total = rows + product_rows;
    };
    int32_t pass_milliseconds = 0;
    const Status status = RunConversionJob(load, load_events, pass_milliseconds);
    if (!status.Ok()) return status;
    if (faces.size() != kCubeFaceCount) {
        return {Status::kInternal, job.source.input_name, "the cube map was not made"};
    }
    face_size = faces[0]->width;
    const int s = face_size;
    rgb.assign(static_cast<size_t>(6) * s * s * 3, 0.0f);
    long long negatives = 0;
    for (int face = 0; face < kCubeFaceCount; ++face) {
        const TPixmap& image = *faces[face];
        for (int v = 0; v < s; ++v) {
            const float* row =
                reinterpret_cast<const float*>(image.pixels + static_cast<size_t>(v) * image.pitch);
            for (int u = 0; u < s; ++u) {
                float* texel = &rgb[((static_cast<size_t>(face) * s + v) * s + u) * 3];
                for (int c = 0; c < 3; ++c) {
                    const float value = row[4 * u + c];
                    if (!std::isfinite(value)) {
                        return {Status::kBadInput, job.source.input_name,
                                std::string("holds ") +
                                    (std::isnan(value) ? "NaN" : "an infinity") +
                                    " (seen on the cube's " + CubeFaceName(kCubeFaces[face]) +
                                    " face at texel " + std::to_string(u) + ", " +
                                    std::to_string(v) + "); no light can be made of it"};
                    }
                    if (value < 0.0f) ++negatives;
                    texel[c] = std::max(value, 0.0f);
                }
            }
        }
    }
    if (negatives > 0 && events.warn) {
        events.warn(job.source.input_name + ": " + std::to_string(negatives) +
                    " negative values (in the source or from its resampling) taken as 0");
    }
    return {};
}

// Over the job's threads, each strip's rows counted in the pass as it ends.
RowRunner RunnerOf(const LightingJob& job, JobProgress* progress) {
    const int jobs = std::max(job.source.jobs, 1);
    return [jobs, progress](int rows, const std::function<void(int, int)>& make_rows) {
        RunInRowStrips(rows, jobs, [&](int first, int end) {
            make_rows(first, end);
            if (progress != nullptr) progress->pass.done += end - first;
        });
    };
}

// The product's rows begin (after the resample's, when there was one).
void ProductBegins(JobProgress* progress, int64_t product_rows) {
    if (progress == nullptr) return;
    const int64_t before = progress->phase == JobPhase::kPass ? progress->pass.done.load() : 0;
    progress->load.done = progress->load.total.load();
    progress->pass.done = before;
    progress->pass.total = before + product_rows;
    progress->phase = JobPhase::kPass;
}

// The product is made: its file is encoded and written, one unit.
void SaveBegins(JobProgress* progress) {
    if (progress == nullptr) return;
    progress->pass.done = progress->pass.total.load();
    progress->save.total = 1;
    progress->phase = JobPhase::kSave;
}
void SaveEnds(JobProgress* progress) {
    if (progress != nullptr) progress->save.done = 1;
}

Status Save(const LightingJob& job, const std::string& bytes) {
    SaveFailure failure;
    if (!SaveTextureBytes(bytes, job.output, failure)) {
        return {Status::kCannotWrite, job.output_name,
                DescribeSaveFailure(job.output_name, failure)};
    }
    return {};
}

// In the container the output's name says, or as the image files of its faces.
Status SaveCube(const LightingJob& job, const TCubeMipChain& chain, const KtxKeyValues& notes) {
    if (NamesFaceFiles(job.output)) {
        return SaveFaceFiles(chain, job.output, job.source.face_naming);
    }
    return Save(job, TextureContainerOfName(job.output)->encode(chain, job.texel_format, notes));
}

// The chain's top at face size top: the environment's own faces when they
// are a power-of-two multiple of it, else area-resampled to the largest such
// size they hold (or to top itself, for a smaller source).
EnvironmentPyramid SpecularPyramid(const std::vector<float>& rgb, int n, int top) {
    int s = top;
    while (s * 2 <= n) s *= 2;
    if (s == n) return EnvironmentPyramid(n, rgb.data());
    const std::vector<float> resampled = AreaResampleFaces(rgb.data(), n, s);
    return EnvironmentPyramid(s, resampled.data());
}

std::string SpecularNote(const LightingJob& job) {
    return std::string(RoughnessMappingRowOf(job.specular.mapping).description);
}

}  // namespace

std::string LightingJobMistake(const LightingJob& job) {
    if (job.product == LightingProduct::kDfg) {
        if (DfgFileOfName(job.output) == nullptr) {
            return job.output_name + ": a DFG table is written as " + DfgFileExtensions() +
                   "; OUTPUT names none of them";
        }
        if (job.dfg_size < 1 || job.dfg_size > kMaxDfgSize) {
            return "the DFG table's size is 1 to " + std::to_string(kMaxDfgSize) + ", not " +
                   std::to_string(job.dfg_size);
        }
        const GpuTexelFormatRow& row = GpuTexelFormatRowOf(job.dfg_texel_format);
        if (row.channels != 2) {
            return "the DFG table is two channels: it takes rg16f or rg32f, not " +
                   std::string(row.name);
        }
        return "";
    }
    if (job.product == LightingProduct::kSphericalHarmonics) {
        const ShConventionRow* row = ShConventionNamed(ShConventionName(job.sh_convention));
        if (job.sh_bands < 1 || job.sh_bands > row->max_bands) {
            return "the " + std::string(row->name) + " harmonics take 1 to " +
                   std::to_string(row->max_bands) + " bands, not " + std::to_string(job.sh_bands);
        }
        return "";
    }
    const GpuTexelFormatRow& row = GpuTexelFormatRowOf(job.texel_format);
    if (row.channels < 3) {
        return "a lighting cube holds red, green and blue; " + std::string(row.name) +
               " holds two channels (it is for the DFG table)";
    }
    if (job.product == LightingProduct::kSpecular && !PowerOfTwo(job.specular.face_size)) {
        return "the specular chain's face size halves to 1: it needs a power of two, not " +
               std::to_string(job.specular.face_size);
    }
    if (NamesFaceFiles(job.output)) {
        const int levels =
            job.product == LightingProduct::kSpecular ? SpecularLevelCount(job.specular) : 1;
        return FaceFilesMistake(job.output, job.output_name, levels);
    }
    if (TextureContainerOfName(job.output) == nullptr) {
        return job.output_name + ": a lighting cube is written as " + TextureContainerExtensions() +
               ", or as image files of its faces ({face} and {level} in OUTPUT); OUTPUT names "
               "none of them";
    }
    return "";
}

namespace {

Status MakeProduct(const LightingJob& job, const JobEvents& events) {
    JobProgress* const progress = events.progress;
    const int64_t product_rows = ProductRows(job);
    const RowRunner run = RunnerOf(job, progress);
    if (job.product == LightingProduct::kDfg) {
        ProductBegins(progress, product_rows);
        const std::vector<float> table = DfgTable(job.dfg_size, job.dfg_form, run);
        SaveBegins(progress);
        return DfgFileOfName(job.output)
            ->save(table, job.dfg_size, job.dfg_texel_format,
                   std::string(DfgFormRowOf(job.dfg_form).description), job.output,
                   job.output_name);
    }
    int n = 0;
    std::vector<float> rgb;
    const Status loaded = LoadEnvironment(job, events, product_rows, n, rgb);
    if (!loaded.Ok()) return loaded;
    ProductBegins(progress, product_rows);
    switch (job.product) {
        case LightingProduct::kDfg:
            break;  // made above, of no source
        case LightingProduct::kSphericalHarmonics: {
            const EnvironmentPyramid pyramid(n, rgb.data());
            const auto radiance = ProjectOntoSh(pyramid.Levels()[0], job.sh_bands);
            SaveBegins(progress);
            return Save(job, ShJson(ShInConvention(radiance, job.sh_bands, job.sh_convention),
                                    job.sh_bands, job.sh_convention));
        }
        case LightingProduct::kIrradiance: {
            const EnvironmentPyramid pyramid(n, rgb.data());
            Lobe lobe;
            lobe.kind = Lobe::kCosine;
            TCubeMipChain chain;
            chain.levels.push_back(ConvolveLevel(pyramid, lobe, job.irradiance_face_size,
                                                 kDefaultConvolutionTolerance, run));
            const KtxKeyValues notes = {
                {"cube2latlon.content", "diffuse irradiance E / pi (a white furnace gives 1)"}};
            SaveBegins(progress);
            return SaveCube(job, chain, notes);
        }
        case LightingProduct::kSpecular: {
            const EnvironmentPyramid pyramid = SpecularPyramid(rgb, n, job.specular.face_size);
            rgb.clear();
            rgb.shrink_to_fit();
            // Level 0 is copied, not convolved: its rows count once it is there.
            const int64_t before = progress != nullptr ? progress->pass.done.load() : 0;
            int64_t rows_made = 0;
            const TCubeMipChain chain =
                PrefilterSpecular(pyramid, job.specular, run, [&](int level, int) {
                    rows_made += 6LL * (job.specular.face_size >> level);
                    if (progress != nullptr && progress->pass.done < before + rows_made) {
                        progress->pass.done = before + rows_made;
                    }
                });
            const KtxKeyValues notes = {
                {"cube2latlon.content", "specular GGX prefilter, split sum with N = V = R"},
                {"cube2latlon.roughness", SpecularNote(job)}};
            SaveBegins(progress);
            return SaveCube(job, chain, notes);
        }
    }
    return {};
}

}  // namespace

Status RunLightingJob(const LightingJob& job, const JobEvents& events) {
    const std::string mistake = LightingJobMistake(job);
    if (!mistake.empty()) return {Status::kBadOptions, "", mistake};
    const Status made = MakeProduct(job, events);
    SaveEnds(events.progress);
    return made;
}
