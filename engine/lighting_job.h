// LightingJob: a lighting environment made from any source the converter
// reads: the specular chain (each level prefiltered with the GGX lobe of its
// roughness), the diffuse irradiance cube (E / pi) or the spherical harmonics,
// written in the container OUTPUT's extension names (texture_containers.h) or,
// for the harmonics, as JSON; or the DFG table of the BRDF, which reads no
// source, in the file its extension names (dfg_files.h). The source is loaded by a conversion job
// into a cube map of floats at its own face size (linear light: 8-bit sRGB decoded), on the
// lighting library's maths (lighting/), over every core the job allows.
#pragma once

#include <string>

#include "engine/conversion_job.h"
#include "image/gpu_texel_format.h"
#include "lighting/dfg_table.h"
#include "lighting/specular_chain.h"
#include "lighting/spherical_harmonics.h"

enum class LightingProduct { kSpecular, kIrradiance, kSphericalHarmonics, kDfg };

// The face size of the irradiance cube unless one is named.
constexpr int kDefaultIrradianceFaceSize = 32;

struct LightingJob {
    // The source as a conversion names it: input, input_name, input_bytes,
    // from, sampling and jobs are read; the rest is the lighting job's.
    ConversionJob source;
    LightingProduct product = LightingProduct::kSpecular;
    std::string output;       // the file written
    std::string output_name;  // what messages call it
    SpecularChainOptions specular;
    int irradiance_face_size = kDefaultIrradianceFaceSize;
    int sh_bands = 3;
    ShConvention sh_convention = ShConvention::kRadiance;
    GpuTexelFormat texel_format = GpuTexelFormat::kRgba16f;  // of a cube
    int dfg_size = kDefaultDfgSize;
    DfgForm dfg_form = DfgForm::kSingleScattering;
    GpuTexelFormat dfg_texel_format = GpuTexelFormat::kRg16f;  // of the table in KTX2
};

// What in the job cannot be done, in one line ("" when all can): a container
// the output's name does not name, a chain's face size that is not a power of
// two, bands out of range for the convention, a texel format of too few
// channels for light or of too many for the table.
std::string LightingJobMistake(const LightingJob& job);

Status RunLightingJob(const LightingJob& job, const JobEvents& events);
