// Reading the converter's command line. Numbers are plain decimal digits (no
// sign, no spaces, no leading "+"); anything else is a usage error.
#include "app/convert_options.h"

#include <optional>
#include <string>
#include <vector>

#ifndef C2L_VERSION
#error "C2L_VERSION must name the project version"
#endif

namespace {

// The value of a decimal number of at most 9 digits (enough for every limit
// here), or nothing when text is not one.
std::optional<int> DecimalNumber(const std::string& text) {
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

bool ParseWidth(const std::string& text, ConvertOptions& options) {
    const std::optional<int> width = DecimalNumber(text);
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
    if (!level || *level > 9) {
        options.error = "--compression needs a level from 0 to 9, not \"" + text + "\"";
        return false;
    }
    options.compression = *level;
    return true;
}

bool ParseJobs(const std::string& text, ConvertOptions& options) {
    const std::optional<int> jobs = DecimalNumber(text);
    if (!jobs || *jobs < 1 || *jobs > kMaxConvertJobs) {
        options.error = "--jobs needs a number from 1 to " + std::to_string(kMaxConvertJobs) +
                        ", not \"" + text + "\"";
        return false;
    }
    options.jobs = *jobs;
    return true;
}

bool ParseOutDir(const std::string& text, ConvertOptions& options) {
    if (text.empty()) {
        options.error = "--out-dir needs a folder";
        return false;
    }
    options.out_dir = text;
    return true;
}

bool ParseValue(const std::string& name, const std::string& value, ConvertOptions& options) {
    if (name == "--width") return ParseWidth(value, options);
    if (name == "--compression") return ParseCompression(value, options);
    if (name == "--jobs") return ParseJobs(value, options);
    return ParseOutDir(value, options);
}

ConvertOptions UsageError(ConvertOptions options, const std::string& error) {
    options.action = ConvertOptions::kUsageError;
    options.error = error;
    return options;
}

}  // namespace

ConvertOptions ParseConvertOptions(int argc, const char* const* argv) {
    ConvertOptions options;
    std::vector<std::string> names;  // INPUT and OUTPUT, or a batch's INPUTs
    bool options_ended = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool is_option = !options_ended && arg.size() > 1 && arg[0] == '-';
        if (!is_option) {
            names.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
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
        const std::string name = arg.substr(0, equals);
        if (name != "--width" && name != "--compression" && name != "--jobs" &&
            name != "--out-dir") {
            return UsageError(options, "unknown option \"" + arg + "\"");
        }
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return UsageError(options, name + " needs a value");
        }
        if (!ParseValue(name, value, options)) {
            return UsageError(options, options.error);
        }
    }
    if (!options.out_dir.empty()) {
        if (names.empty()) {
            return UsageError(options, "missing INPUT");
        }
        for (const std::string& name : names) {
            if (name == kStandardStreamName) {
                return UsageError(options, "a batch reads files; standard input has no name");
            }
        }
        options.inputs = names;
        return options;
    }
    if (names.empty()) {
        return UsageError(options, "missing INPUT and OUTPUT");
    }
    if (names.size() == 1) {
        return UsageError(options, "missing OUTPUT");
    }
    if (names.size() > 2) {
        return UsageError(options, "unexpected argument \"" + names[2] + "\"");
    }
    options.input = names[0];
    options.output = names[1];
    return options;
}

std::string UsageLine() {
    return "Usage: cube2latlon-convert INPUT OUTPUT [--width W] [--compression N] [--jobs N] "
           "[--time]\n"
           "       cube2latlon-convert --out-dir DIR [options] INPUT...";
}

std::string HelpText() {
    return UsageLine() +
           "\n"
           "Converts a cube map laid out as a horizontal cross (4 faces wide, 3 high; PNG or\n"
           "JPEG, recognised by content) into an equirectangular panorama written as an\n"
           "8-bit RGB PNG. An existing OUTPUT file is replaced only once the new file is\n"
           "complete; a device or named pipe (/dev/null, a FIFO) is written to directly.\n"
           "\n"
           "  INPUT              the cube cross; - reads it from standard input\n"
           "  OUTPUT             the panorama PNG, never INPUT itself; - writes it to\n"
           "                     standard output, unless that is a terminal\n"
           "  --width W          panorama width, an even number from 2 to " +
           std::to_string(kMaxConvertWidth) +
           "; the height is\n"
           "                     W / 2 (default 2048, the panorama cube2latlon writes)\n"
           "  --compression N    deflate level from 0 (stored, fastest) to 9 (smallest);\n"
           "                     default 0\n"
           "  --jobs N           threads for the work, 1 to " +
           std::to_string(kMaxConvertJobs) +
           "; default: every core the process may\n"
           "                     use. The bytes written are the same for every N\n"
           "  --out-dir DIR      a batch: every name is an INPUT, each converted into\n"
           "                     DIR/<its stem>.png, the files shared among the jobs; a\n"
           "                     failing INPUT is reported on its own line and the others go on\n"
           "  --time             print the conversion time in milliseconds on standard error\n"
           "  -h, --help         print this help and exit\n"
           "  --version          print the version and exit\n"
           "\n"
           "Prints nothing on success unless --time is given. A failure prints one line on\n"
           "standard error (a command-line mistake adds the usage line) and leaves an\n"
           "existing OUTPUT unchanged.\n"
           "\n"
           "When standard error is a terminal, a job longer than about a second shows its\n"
           "progress there.\n"
           "\n"
           "Exit status (for a batch: 0 when every file was written, otherwise the highest\n"
           "status among the failing INPUTs):\n"
           "  0   the panorama was written\n"
           "  1   INPUT cannot be read or is not a usable cube cross\n"
           "  2   OUTPUT cannot be written\n"
           "  64  the command line is wrong, OUTPUT is the same file as INPUT (in a batch:\n"
           "      an output is one of the INPUTs, or two INPUTs share a stem), or\n"
           "      standard output is a terminal for OUTPUT -\n"
           "  70  internal error (for example, not enough memory)\n"
           "\n"
           "Example:\n"
           "  cube2latlon-convert skybox.jpg skybox-latlon.png --width 4096 --compression 9\n";
}

std::string VersionText() { return std::string("cube2latlon-convert ") + C2L_VERSION + "\n"; }
