// The lighting products' words and rules on the command line.
#include "convert/lighting_options.h"

#include <charconv>

namespace {

// Maps each word of --to to its lighting product; ParseLightingProduct takes the first row whose
// name matches exactly.
struct ProductName {
    const char* name;
    LightingProduct product;
};
constexpr ProductName kProducts[] = {{"ibl", LightingProduct::kSpecular},
                                     {"irradiance", LightingProduct::kIrradiance},
                                     {"sh", LightingProduct::kSphericalHarmonics},
                                     {"dfg", LightingProduct::kDfg}};

// The options IsLightingOption accepts, and those LightingMistake looks for when no product was
// chosen.
constexpr const char* kLightingOptions[] = {"--min-size", "--roughness-mapping", "--texel-format",
                                            "--sh-bands", "--sh-convention",     "--dfg-size",
                                            "--dfg-form"};

// The conversion's options that a lighting file has no place for (its
// environment is resampled by area, engine/lighting_job.cpp).
constexpr const char* kNotWithLighting[] = {
    "--width",       "--height",  "--geometry", "--depth",  "--alpha",      "--format",
    "--compression", "--quality", "--metadata", "--h-fov",  "--v-fov",      "--d-fov",
    "--yaw",         "--pitch",   "--roll",     "--filter", "--supersample"};
// And those of a source, which the DFG table does not read.
constexpr const char* kNotWithDfg[] = {"--from",     "--layout",   "--in-h-fov",
                                       "--in-v-fov", "--in-d-fov", "--face-size"};

// Accepts only digits that fill the whole text. Leading spaces, a plus sign, trailing text ("12x")
// and out-of-range values all make from_chars report an error or stop early. An empty text fails
// in from_chars before text[0] is read. The check on '-' also turns away "-0", which parses as 0.
std::optional<int> WholeNumber(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text[0] == '-') {
        return std::nullopt;
    }
    return value;
}

// Matches a name only when a space stands on each side of it, so "--sh" does not match inside
// "--sh-bands". given must therefore have a space before its first name and after its last.
bool Has(const std::string& given, const char* name) {
    return given.find(std::string(" ") + name + " ") != std::string::npos;
}

}  // namespace

// An unknown word leaves lighting unchanged and returns false.
bool ParseLightingProduct(const std::string& text, LightingOptions& lighting) {
    for (const ProductName& row : kProducts) {
        if (text == row.name) {
            lighting.product = row.product;
            return true;
        }
    }
    return false;
}

bool IsLightingOption(const std::string& name) {
    for (const char* option : kLightingOptions) {
        if (name == option) return true;
    }
    return false;
}

bool ParseLightingValue(const std::string& name, const std::string& value,
                        LightingOptions& lighting, std::string& error) {
    // The three number options share one check: 1 up to 8192 for --min-size, kMaxShBands or
    // kMaxDfgSize for the others. Zero and negatives are refused with the rest.
    if (name == "--min-size" || name == "--sh-bands" || name == "--dfg-size") {
        const std::optional<int> number = WholeNumber(value);
        const int most = name == "--min-size"   ? 8192
                         : name == "--sh-bands" ? kMaxShBands
                                                : kMaxDfgSize;
        if (!number || *number < 1 || *number > most) {
            error = name + " needs a number from 1 to " + std::to_string(most) + ", not \"" +
                    value + "\"";
            return false;
        }
        (name == "--min-size"   ? lighting.min_size
         : name == "--sh-bands" ? lighting.sh_bands
                                : lighting.dfg_size) = *number;
        return true;
    }
    if (name == "--dfg-form") {
        if (const DfgFormRow* row = DfgFormNamed(value)) {
            lighting.dfg_form = row->form;
            return true;
        }
        // The accepted names come from the table, comma-separated: rows "a" and "b" give "a, b".
        std::string names;
        for (const DfgFormRow& row : DfgFormRows()) {
            names.append(names.empty() ? "" : ", ");
            names.append(row.name);
        }
        error = "--dfg-form needs one of " + names + ", not \"" + value + "\"";
        return false;
    }
    if (name == "--roughness-mapping") {
        if (const RoughnessMappingRow* row = RoughnessMappingNamed(value)) {
            lighting.mapping = row->mapping;
            return true;
        }
        std::string names;
        for (const RoughnessMappingRow& row : RoughnessMappingRows()) {
            names.append(names.empty() ? "" : ", ");
            names.append(row.name);
        }
        error = "--roughness-mapping needs one of " + names + ", not \"" + value + "\"";
        return false;
    }
    if (name == "--texel-format") {
        if (const GpuTexelFormatRow* row = GpuTexelFormatNamed(value)) {
            lighting.texel_format = row->format;
            return true;
        }
        std::string names;
        for (const GpuTexelFormatRow& row : GpuTexelFormatRows()) {
            names.append(names.empty() ? "" : ", ");
            names.append(row.name);
        }
        error = "--texel-format needs one of " + names + ", not \"" + value + "\"";
        return false;
    }
    // Reached for any name not matched above; of the names in kLightingOptions, only
    // --sh-convention is left to reach it.
    if (const ShConventionRow* row = ShConventionNamed(value)) {
        lighting.sh_convention = row->convention;
        return true;
    }
    error = "--sh-convention needs radiance, irradiance or filament, not \"" + value + "\"";
    return false;
}

std::string LightingMistake(const LightingOptions& lighting, const std::string& given, bool batch,
                            bool exact) {
    // With no product, any lighting option given is a mistake, and the first in table order is the
    // one reported.
    if (!lighting.product) {
        for (const char* option : kLightingOptions) {
            if (Has(given, option)) {
                return std::string(option) + " applies to --to ibl, irradiance, sh or dfg only";
            }
        }
        return "";
    }
    const char* to = *lighting.product == LightingProduct::kSpecular     ? "--to ibl"
                     : *lighting.product == LightingProduct::kIrradiance ? "--to irradiance"
                     : *lighting.product == LightingProduct::kDfg        ? "--to dfg"
                                                                         : "--to sh";
    // Batch and --exact are checked before any option, so they are reported ahead of option
    // mistakes.
    if (batch) return std::string(to) + " makes one file from one INPUT; it takes no --out-dir";
    if (exact) return std::string(to) + " does not go with --exact";
    for (const char* option : kNotWithLighting) {
        if (Has(given, option)) return std::string(option) + " does not apply to " + to;
    }
    const bool specular = *lighting.product == LightingProduct::kSpecular;
    const bool harmonics = *lighting.product == LightingProduct::kSphericalHarmonics;
    const bool dfg = *lighting.product == LightingProduct::kDfg;
    // A source option is refused only for dfg; the hint about --dfg-size is added for --face-size
    // alone.
    for (const char* option : kNotWithDfg) {
        if (dfg && Has(given, option)) {
            return std::string(option) + " does not apply to --to dfg, which reads no INPUT" +
                   (std::string(option) == "--face-size" ? " (its size is --dfg-size)" : "");
        }
    }
    for (const char* option : {"--dfg-size", "--dfg-form"}) {
        if (!dfg && Has(given, option)) return std::string(option) + " applies to --to dfg only";
    }
    for (const char* option : {"--min-size", "--roughness-mapping"}) {
        if (!specular && Has(given, option))
            return std::string(option) + " applies to --to ibl only";
    }
    for (const char* option : {"--sh-bands", "--sh-convention"}) {
        if (!harmonics && Has(given, option))
            return std::string(option) + " applies to --to sh only";
    }
    // When both are given, --face-size is the one named.
    if (harmonics && (Has(given, "--texel-format") || Has(given, "--face-size"))) {
        return std::string(Has(given, "--face-size") ? "--face-size" : "--texel-format") +
               " does not apply to --to sh, which writes JSON";
    }
    // An empty string means the options fit together.
    return "";
}
