// The wording of a status, the inverse of StatusOfLine.
#include "engine/status.h"

// For file "a.png" and line "a.png: too short", the result is {kind, "a.png", "too short"}; a line
// without that prefix keeps all its text as detail and names no file.
Status StatusOfLine(Status::Kind kind, const std::string& file, const std::string& line) {
    const std::string prefix = file + ": ";
    if (!file.empty() && line.compare(0, prefix.size(), prefix) == 0) {
        return {kind, file, line.substr(prefix.size())};
    }
    return {kind, "", line};
}

namespace cube2latlon {

std::string Describe(const Status& status) {
    return status.file.empty() ? status.detail : status.file + ": " + status.detail;
}

// Any kind the switch does not list also falls through to "bad options".
const char* KindName(Status::Kind kind) {
    switch (kind) {
        case Status::kOk:
            return "ok";
        case Status::kBadInput:
            return "bad input";
        case Status::kCannotWrite:
            return "cannot write";
        case Status::kInternal:
            return "internal";
        case Status::kCancelled:
            return "cancelled";
        case Status::kBadOptions:
            break;
    }
    return "bad options";
}

}  // namespace cube2latlon
