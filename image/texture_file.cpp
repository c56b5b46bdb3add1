// Saves a texture container's bytes through the output file.
#include "image/texture_file.h"

#include <cerrno>

#include "image/output_file.h"

bool SaveTextureBytes(const std::string& bytes, const std::string& path, SaveFailure& failure) {
    TOutputFile file;
    if (!file.Open(path, failure)) return false;
    size_t written = 0;
    // Write may accept fewer bytes than asked, so the loop resumes where it stopped; a step of
    // zero counts as a failure, with errno kept as the system's reason.
    while (written < bytes.size()) {
        const size_t step = file.Stream().Write(bytes.data() + written, bytes.size() - written);
        if (step == 0) {
            failure.kind = SaveFailure::kWriteFailed;
            failure.system_error = errno;
            return false;
        }
        written += step;
    }
    return file.Commit(failure);
}
