// The one line that says a save failed, shared by every front end.
#include "image/save_failure.h"

#include <cstring>

std::string DescribeSaveFailure(const std::string& name, const SaveFailure& failure) {
    std::string line = "could not write " + name;
    if (failure.system_error != 0) {
        line += std::string(" (") + std::strerror(failure.system_error) + ")";
    }
    return line;
}
