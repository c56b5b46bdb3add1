// Works out the application directory from the executable's path.
#include "base/app_directory.h"

#include <algorithm>

std::string ApplicationDirectory(const std::string& executable_path, PathRules rules) {
    const bool windows = rules == PathRules::kWindows;
    std::string path = executable_path;
    if (windows) {
        std::replace(path.begin(), path.end(), '\\', '/');
    }
    const size_t last = path.rfind('/');
    if (last == std::string::npos) {
        return "";
    }
    // Cutting "/prog" at its only slash would give "", which names no directory;
    // the root keeps its slash just as a drive root "C:/" does.
    const bool keep_separator = last == 0 || (windows && path[last - 1] == ':');
    return path.substr(0, keep_separator ? last + 1 : last);
}
