// SaveFailure: why a save wrote no file, in the shape LoadFailure gives a load,
// so every caller of the PNG writer hears about a failure the same one way.
#pragma once

#include <string>

struct SaveFailure {
    enum Kind {
        kNone,
        kCannotOpen,   // the target cannot be replaced or opened: protected, a
                       // directory, a folder that is missing or not writable
        kRefused,      // the encoder refused the image (a width or height of 0, say)
        kWriteFailed,  // the file system did not take every byte (disk full, a
                       // file size limit) or did not confirm them (sync, close)
    };
    Kind kind = kNone;
    int system_error = 0;  // errno of the call that failed; 0 when there is none
};

// "could not write <name>", with the system's reason in brackets when there is one.
std::string DescribeSaveFailure(const std::string& name, const SaveFailure& failure);
