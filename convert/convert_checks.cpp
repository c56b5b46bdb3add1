// The converter's checks on names, the same on every system: its names (a
// standard stream, one file of six) put to the engine's same-file check; what
// the system says about the standard streams is convert_checks_*.cpp's.
#include "convert/convert_checks.h"

#include "convert/convert_options.h"

namespace {

std::string Said(const std::string& said, const std::string& name, const char* stream_name) {
    if (!said.empty()) {
        return said;
    }
    return name == kStandardStreamName ? stream_name : name;
}

}  // namespace

std::string SameFileRefusal(const std::string& input, const std::string& output,
                            const std::string& input_said, const std::string& output_said) {
    return SameFileRefusal(Said(input_said, input, "standard input"), IdentityOfName(input, true),
                           Said(output_said, output, "standard output"),
                           IdentityOfName(output, false));
}
