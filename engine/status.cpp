// The wording of a status, the inverse of StatusOfLine.
#include "engine/status.h"

Status StatusOfLine(Status::Kind kind, const std::string& file, const std::string& line) {
    const std::string prefix = file + ": ";
    if (!file.empty() && line.compare(0, prefix.size(), prefix) == 0) {
        return {kind, file, line.substr(prefix.size())};
    }
    return {kind, "", line};
}

std::string DescribeStatus(const Status& status) {
    return status.file.empty() ? status.detail : status.file + ": " + status.detail;
}
