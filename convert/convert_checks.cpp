// The sentences of the converter's checks on names, the same on every system;
// what the system says about the files is convert_checks_*.cpp's.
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
    if (!IsSameFile(input, output)) {
        return "";
    }
    return "OUTPUT " + Said(output_said, output, "standard output") +
           " is the same file as INPUT " + Said(input_said, input, "standard input") +
           "; writing there would destroy the input";
}
