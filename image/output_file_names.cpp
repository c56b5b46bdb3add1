// The temporaries' names, made and read back.
#include "image/output_file_names.h"

#include <cstring>
#include <set>

// For "a.png" and process 42 this gives ".a.png.saving-42-", which WriterOfTemporary parses back.
std::string TemporaryNameStem(const std::string& name, unsigned long process, const char* mark) {
    return "." + name + mark + std::to_string(process) + "-";
}

std::optional<unsigned long> WriterOfTemporary(const std::string& file_name, size_t suffix_length,
                                               const char* suffix_characters, const char* mark) {
    // rfind takes the last mark, so a target name that itself holds the mark still parses.
    const size_t marker = file_name.rfind(mark);
    // A dot, the target's name of at least one character, the marker.
    if (file_name.empty() || file_name[0] != '.' || marker == std::string::npos || marker < 2) {
        return std::nullopt;
    }
    const size_t digits = marker + std::strlen(mark);
    // The digits run from the mark to the first dash after it: one to ten of them, then exactly
    // suffix_length characters.
    const size_t dash = file_name.find('-', digits);
    if (dash == std::string::npos || dash == digits || dash - digits > 10 ||
        file_name.size() - dash - 1 != suffix_length) {
        return std::nullopt;
    }
    unsigned long process = 0;
    // Example ".a.saving-42-Xy12ab" with suffix length 6: digits start at 10, the dash is at 12,
    // process 42.
    for (size_t i = digits; i < dash; ++i) {
        if (file_name[i] < '0' || file_name[i] > '9') {
            return std::nullopt;
        }
        process = process * 10 + static_cast<unsigned long>(file_name[i] - '0');
    }
    for (size_t i = dash + 1; i < file_name.size(); ++i) {
        if (std::strchr(suffix_characters, file_name[i]) == nullptr) {
            return std::nullopt;
        }
    }
    return process;
}

bool FirstSweepOf(const std::string& directory) {
    static std::set<std::string> swept;  // on the save's turn
    // insert's second is true only for a directory not yet in the set; strings are compared as
    // given, so "d" and "d/" count apart.
    return swept.insert(directory).second;
}
