// Reading all of standard input into memory, sized up front when it is a
// regular file. The system calls are in standard_input_*.cpp.
#include "convert/standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "convert/standard_input_system.h"
#include "convert/standard_output_copy.h"
#include "image/png_writer.h"
#include "image/stream.h"

namespace {

// Standard input is read in pieces of 1 MiB: before each read the string grows by a whole piece,
// and afterwards it is cut back to what the read gave.
constexpr size_t kReadPieceBytes = 1 << 20;

// All of standard input in bytes, or false with failure set.
bool ReadAllOfStandardInput(std::string& bytes, LoadFailure& failure) {
    const unsigned long long file_size = PrepareStandardInput();
    // A regular file within the limit reserves its size plus one piece, so the last read (the one
    // that gives 0) still fits. For example, 5 MiB reserves 6 MiB, and after five full pieces the
    // resize to 6 MiB needs no new allocation.
    if (file_size > 0 && file_size <= MaxStandardInputBytes()) {
        bytes.reserve(static_cast<size_t>(file_size) + kReadPieceBytes);
    }
    for (;;) {
        const size_t used = bytes.size();
        // The limit is checked before each read, so the bytes may pass it by up to one piece
        // before the failure comes. Input of exactly the limit is still accepted.
        if (used > MaxStandardInputBytes()) {
            failure = {LoadFailure::kTooLarge, "image too large (more than " +
                                                   std::to_string(MaxStandardInputBytes() >> 20) +
                                                   " MiB of data)"};
            return false;
        }
        bytes.resize(used + kReadPieceBytes);
        const long long got = ReadStandardInputPiece(bytes.data() + used, kReadPieceBytes);
        if (got < 0) {
            const int error = errno;
            failure = {LoadFailure::kCannotOpen,
                       std::string("cannot read (") + std::strerror(error) + ")"};
            return false;
        }
        bytes.resize(used + static_cast<size_t>(got));
        // A short read only ends the loop when it gives 0; any positive count goes round again.
        if (got == 0) {
            return true;
        }
    }
}

}  // namespace

bool ReadStandardInput(std::string& bytes, LoadFailure& failure) {
    failure = {};
    try {
        return ReadAllOfStandardInput(bytes, failure);
    } catch (const std::bad_alloc&) {
        failure = {LoadFailure::kTooLarge, "image too large (out of memory)"};
        return false;
    }
}
