// The sentence of an output that is an input, shared by every front end; the
// identities and folders come from the system (output_checks_posix.cpp,
// output_checks_win32.cpp).
#include "engine/output_checks.h"

std::string SameFileRefusal(const std::string& input_name, const std::optional<FileIdentity>& input,
                            const std::string& output_name,
                            const std::optional<FileIdentity>& output) {
    if (!input || !output || !input->regular || input->volume != output->volume ||
        input->index != output->index) {
        return "";
    }
    return "OUTPUT " + output_name + " is the same file as INPUT " + input_name +
           "; writing there would destroy the input";
}

std::string SameFileRefusal(const std::vector<std::string>& inputs,
                            const std::vector<std::string>& outputs) {
    for (const std::string& input : inputs) {
        const std::optional<FileIdentity> read = IdentityOfPath(input);
        if (!read) {
            continue;
        }
        for (const std::string& output : outputs) {
            const std::string refusal =
                SameFileRefusal(input, read, output, IdentityOfPath(output));
            if (!refusal.empty()) {
                return refusal;
            }
        }
    }
    return "";
}
