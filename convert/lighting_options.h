// The converter's words for a lighting environment: --to ibl, irradiance or
// sh, and --to dfg (the BRDF's table, of no INPUT), and the options only they
// take (--min-size, --roughness-mapping, --texel-format, --sh-bands,
// --sh-convention, --dfg-size, --dfg-form); what goes with them and what does
// not. convert_options.cpp asks these at its three places.
#pragma once

#include <optional>
#include <string>

#include "engine/lighting_job.h"

struct LightingOptions {
    // --to ibl, irradiance, sh or dfg; none: a conversion
    std::optional<LightingProduct> product;
    int min_size = 1;
    RoughnessMapping mapping = RoughnessMapping::kLinear;
    std::optional<GpuTexelFormat> texel_format;  // none: the product's own default
    int sh_bands = 3;
    ShConvention sh_convention = ShConvention::kRadiance;
    int dfg_size = kDefaultDfgSize;
    DfgForm dfg_form = DfgForm::kSingleScattering;
};

// --to's value when it names a lighting product: true, and product set.
bool ParseLightingProduct(const std::string& text, LightingOptions& lighting);
bool IsLightingOption(const std::string& name);
// One lighting option's value; false with error set.
bool ParseLightingValue(const std::string& name, const std::string& value,
                        LightingOptions& lighting, std::string& error);
// given: " --name " for every option with a value met. What does not go with
// the lighting product asked (or a lighting option without one), in one line;
// "" when all goes.
std::string LightingMistake(const LightingOptions& lighting, const std::string& given, bool batch,
                            bool exact);
