// cube2latlon::Status: how a call of the library ended, in the one shape every
// failure takes (reading, writing, converting alike): its kind, the file it
// concerns and the phrase a person reads after the file's name. Describe words
// it in one line. The engine returns this same type, so a front end and a
// caller of the library hear of a failure in the same words.
#pragma once

#include <string>

namespace cube2latlon {

struct Status {
    enum Kind {
        kOk,
        kBadInput,     // the source cannot be read or is not a usable cube map or panorama
        kCannotWrite,  // the output cannot be written
        kInternal,     // not the files' fault: memory, threads, an exception
        kCancelled,    // the caller's cancel callback asked the conversion to stop
        kBadOptions,   // the call asks for what cannot be done (an unknown file kind,
                       // a width out of range, a pair of projections not converted)
    };
    Kind kind = kOk;
    std::string file;    // as messages name it; empty when the failure concerns no file
    std::string detail;  // what is wrong, e.g. "not a PNG or JPEG image"

    bool Ok() const { return kind == kOk; }
};

// One line: "file: detail", or the detail alone when no file is named.
std::string Describe(const Status& status);

// "ok", "bad input", "cannot write", "internal", "cancelled", "bad options".
const char* KindName(Status::Kind kind);

}  // namespace cube2latlon
