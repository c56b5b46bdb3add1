// Reading the converter's command line. Numbers are plain decimal digits (no
// sign, no spaces, no leading "+"); anything else is a usage error.
#include "app/convert_options.h"

#include <optional>
#include <string>

#ifndef C2L_VERSION
#error "C2L_VERSION must name the project version"
#endif

namespace {

// The value of a decimal number of at most 9 digits (enough for every limit
// here), or nothing when text is not one.
std::optional<int> DecimalNumber(const std::string& text) {
    // Nine digits keep the value below 10^9, so value * 10 + digit never overflows an int; an
    // empty text is refused rather than read as 0.
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Leading zeros are accepted: "048" goes 0, 4, 48. Any sign, space or "+" reaches the
        // digit check above and gives nothing.
        value = value * 10 + (c - '0');
    }
    return value;
}

bool ParseWidth(const std::string& text, ConvertOptions& options) {
    const std::optional<int> width = DecimalNumber(text);
    // "0" fails the lower bound and "3" the evenness, while "4096" passes if it is within
    // kMaxConvertWidth; text that is not a number is quoted in the message as typed.
    if (!width || *width < 2 || *width > kMaxConvertWidth || *width % 2 != 0) {
        options.error = "--width needs an even number from 2 to " +
                        std::to_string(kMaxConvertWidth) + ", not \"" + text + "\"";
        return false;
    }
    options.width = *width;
    return true;
}

bool ParseCompression(const std::string& text, ConvertOptions& options) {
    const std::optional<int> level = DecimalNumber(text);
    // DecimalNumber never yields a negative, so only the upper bound needs checking to keep levels
    // 0 to 9.
    if (!level || *level > 9) {
        options.error = "--compression needs a level from 0 to 9, not \"" + text + "\"";
        return false;
    }
    options.compression = *level;
    return true;
}

bool ParseDepth(const std::string& text, ConvertOptions& options) {
    // Only these exact texts pass, so "08" or "16 " is refused here even though DecimalNumber
    // would read "08".
    if (text != "8" && text != "16") {
        options.error = "--depth needs 8 or 16, not \"" + text + "\"";
        return false;
    }
    options.depth = text == "8" ? 8 : 16;
    return true;
}

// Exact words only; keep_alpha becomes true just for "keep", and "drop" sets it back to false.
bool ParseAlpha(const std::string& text, ConvertOptions& options) {
    if (text != "drop" && text != "keep") {
        options.error = "--alpha needs drop or keep, not \"" + text + "\"";
        return false;
    }
    options.keep_alpha = text == "keep";
    return true;
}

// Names match exactly and in lower case; FormatOfName lowers an extension before asking.
std::optional<ConvertOptions::Format> FormatNamed(const std::string& name) {
    if (name == "png") {
        return ConvertOptions::kPng;
    }
    if (name == "hdr") {
        return ConvertOptions::kHdr;
    }
    if (name == "exr") {
        return ConvertOptions::kExr;
    }
    return std::nullopt;
}

bool ParseFormat(const std::string& text, ConvertOptions& options) {
    const std::optional<ConvertOptions::Format> format = FormatNamed(text);
    if (!format) {
        options.error = "--format needs png, hdr or exr, not \"" + text + "\"";
        return false;
    }
    options.format = *format;
    return true;
}

// The format OUTPUT's extension names (.png, .hdr, .exr in any case); PNG for
// any other name, as before there were other formats.
ConvertOptions::Format FormatOfName(const std::string& name) {
    // A dot with a slash after it belongs to a folder: "out.d/pano" gives PNG, while "pano.EXR"
    // lowers to "exr" and gives OpenEXR.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos) {
        return ConvertOptions::kPng;
    }
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) {
        // Only ASCII capitals are lowered; other bytes stay as they are.
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    // An extension that names no format, such as "jpg", falls back to PNG.
    return FormatNamed(extension).value_or(ConvertOptions::kPng);
}

// Called only with a name already matched against the five value options, so whatever is not one
// of the first four is --format.
bool ParseValue(const std::string& name, const std::string& value, ConvertOptions& options) {
    if (name == "--width") {
        return ParseWidth(value, options);
    }
    if (name == "--compression") {
        return ParseCompression(value, options);
    }
    if (name == "--depth") {
        return ParseDepth(value, options);
    }
    if (name == "--alpha") {
        return ParseAlpha(value, options);
    }
    return ParseFormat(value, options);
}

// Takes the options by value so the fields parsed so far come back along with the error; the
// action is what tells the caller to print it.
ConvertOptions UsageError(ConvertOptions options, const std::string& error) {
    options.action = ConvertOptions::kUsageError;
    options.error = error;
    return options;
}

}  // namespace

ConvertOptions ParseConvertOptions(int argc, const char* const* argv) {
    ConvertOptions options;
    int names = 0;  // INPUT and OUTPUT seen so far
    bool options_ended = false;
    bool format_given = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" has size 1 and so counts as a name (a standard stream), not an option; after
        // "--" every argument is a name, even one starting with '-'.
        const bool is_option = !options_ended && arg.size() > 1 && arg[0] == '-';
        if (!is_option) {
            if (names == 0) {
                options.input = arg;
            } else if (names == 1) {
                options.output = arg;
            } else {
                return UsageError(options, "unexpected argument \"" + arg + "\"");
            }
            ++names;
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        // Help and version return at once, so arguments after them are never examined, even ones
        // that would be usage errors.
        if (arg == "--help" || arg == "-h") {
            options.action = ConvertOptions::kHelp;
            return options;
        }
        if (arg == "--version") {
            options.action = ConvertOptions::kVersion;
            return options;
        }
        if (arg == "--time") {
            options.print_time = true;
            continue;
        }
        // Options with a value: "--name VALUE" or "--name=VALUE".
        const size_t equals = arg.find('=');
        // Without '=', equals is npos and substr keeps the whole argument as the name; "--width="
        // gives an empty value, which ParseWidth refuses.
        const std::string name = arg.substr(0, equals);
        if (name != "--width" && name != "--compression" && name != "--depth" &&
            name != "--alpha" && name != "--format") {
            // Any other dash argument, single-letter forms other than -h included, is refused
            // here.
            return UsageError(options, "unknown option \"" + arg + "\"");
        }
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            // The next argument is taken as the value even when it starts with '-', so "--width
            // -x" reports a bad width, not an unknown option.
            value = argv[++i];
        } else {
            return UsageError(options, name + " needs a value");
        }
        // A repeated option overwrites the earlier value, so the last one given wins.
        if (!ParseValue(name, value, options)) {
            return UsageError(options, options.error);
        }
        // Remembers an explicit --format, so the extension of OUTPUT never overrides it, wherever
        // --format stood among the arguments.
        format_given = format_given || name == "--format";
    }
    // Missing names are checked only after the loop, because options may come before, between or
    // after INPUT and OUTPUT.
    if (names == 0) {
        return UsageError(options, "missing INPUT and OUTPUT");
    }
    if (names == 1) {
        return UsageError(options, "missing OUTPUT");
    }
    if (!format_given) {
        options.format = FormatOfName(options.output);
    }
    // These combinations need the settled format, so they are checked last: "--depth 16" with
    // OUTPUT out.exr is refused although each option parsed on its own.
    if (options.depth == 16 && options.format != ConvertOptions::kPng) {
        return UsageError(options,
                          "--depth 16 is for PNG output; Radiance HDR and OpenEXR "
                          "hold floats");
    }
    // The alpha check likewise uses the final format, whether it came from --format or from
    // OUTPUT's extension.
    if (options.keep_alpha && options.format == ConvertOptions::kHdr) {
        return UsageError(options,
                          "--alpha keep needs PNG or OpenEXR output; Radiance HDR "
                          "has no alpha");
    }
    return options;
}

// HelpText starts with this same line, so the usage printed after an error and the one in the help
// always agree.
std::string UsageLine() {
    return "Usage: cube2latlon-convert INPUT OUTPUT [--width W] [--compression N] [--depth 8|16] "
           "[--alpha drop|keep] [--format png|hdr|exr] [--time]";
}

// The width limit is written in from kMaxConvertWidth, the same constant ParseWidth checks, so the
// help and the check cannot drift apart.
std::string HelpText() {
    return UsageLine() +
           "\n"
           "Converts a cube map laid out as a horizontal cross (4 faces wide, 3 high; PNG,\n"
           "JPEG, Radiance HDR or OpenEXR, recognised by content) into an equirectangular\n"
           "panorama, by default an 8-bit RGB PNG. An existing OUTPUT file is replaced only\n"
           "once the new file is complete; a device or named pipe (/dev/null, a FIFO) is\n"
           "written to directly.\n"
           "\n"
           "  INPUT              the cube cross; - reads it from standard input\n"
           "  OUTPUT             the panorama, never INPUT itself; - writes it to\n"
           "                     standard output, unless that is a terminal\n"
           "  --width W          panorama width, an even number from 2 to " +
           std::to_string(kMaxConvertWidth) +
           "; the height is\n"
           "                     W / 2 (default 2048, the panorama cube2latlon writes)\n"
           "  --compression N    PNG deflate level from 0 (stored, fastest) to 9 (smallest);\n"
           "                     default 0\n"
           "  --depth 8|16       bits per channel of a PNG (default 8); an 8-bit source\n"
           "                     value v becomes v x 257 in 16 bits, 16-bit values are kept\n"
           "  --alpha drop|keep  drop (default) writes RGB, keep writes RGBA (PNG or\n"
           "                     OpenEXR); grey becomes red = green = blue, its alpha kept,\n"
           "                     and a source without alpha gets alpha 1 (opaque)\n"
           "  --format F         png, hdr (Radiance RGBE, run-length) or exr (OpenEXR, half\n"
           "                     floats, ZIP); default from OUTPUT's extension, else png\n"
           "  --time             print the conversion time in milliseconds on standard error\n"
           "  -h, --help         print this help and exit\n"
           "  --version          print the version and exit\n"
           "\n"
           "Prints nothing on success unless --time is given. A failure prints one line on\n"
           "standard error (a command-line mistake adds the usage line) and leaves an\n"
           "existing OUTPUT unchanged.\n"
           "\n"
           "Between kinds: HDR values (Radiance, OpenEXR) are linear light. Into a PNG they\n"
           "are held to [0, 1] and sRGB-encoded; PNG and JPEG values are taken as sRGB and\n"
           "decoded to linear light for hdr and exr. Radiance stores no negative values\n"
           "(they become 0). Texels are copied as they are (nearest), float staying float.\n"
           "\n"
           "Exit status:\n"
           "  0   the panorama was written\n"
           "  1   INPUT cannot be read or is not a usable cube cross\n"
           "  2   OUTPUT cannot be written\n"
           "  64  the command line is wrong, OUTPUT is the same file as INPUT, or\n"
           "      standard output is a terminal for OUTPUT -\n"
           "  70  internal error (for example, not enough memory)\n"
           "\n"
           "Example:\n"
           "  cube2latlon-convert skybox.jpg skybox-latlon.png --width 4096 --compression 9\n";
}

// C2L_VERSION is supplied at build time; the #error at the top stops a build that lacks it.
std::string VersionText() { return std::string("cube2latlon-convert ") + C2L_VERSION + "\n"; }
