// Status: how a conversion ended, in the one shape every failure takes, of
// loading, saving and converting alike: its kind, the file it concerns and the
// phrase a person reads after the file's name. DescribeStatus words it; a
// front end adds its own name in front and chooses its exit status by kind.
#pragma once

#include <string>

struct Status {
    enum Kind {
        kOk,
        kBadInput,     // the source cannot be read or is not a usable cube map or panorama
        kCannotWrite,  // the output cannot be written
        kInternal,     // not the files' fault: memory, threads
    };
    Kind kind = kOk;
    std::string file;    // as messages name it; empty when the failure concerns no file
    std::string detail;  // what is wrong, e.g. "not a PNG or JPEG image"

    bool Ok() const { return kind == kOk; }
};

// A failure from a line that already names its file ("name: what is wrong"):
// the name is split off when the line starts with it.
Status StatusOfLine(Status::Kind kind, const std::string& file, const std::string& line);

// One line: "file: detail", or the detail alone when no file is named.
std::string DescribeStatus(const Status& status);
