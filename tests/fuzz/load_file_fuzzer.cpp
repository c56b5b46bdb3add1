// libFuzzer target for the whole loading path: the input is written to a file
// named "cubemap1.png" in a private folder on tmpfs, and LoadPixmapFromUrl
// opens it and runs the decoder chain (JPEG first, then PNG) on it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image/loader.h"
#include "tests/fuzz/decode_check.h"

namespace {

std::string folder;
std::string source_path;

void RemoveFolder() {
    unlink(source_path.c_str());
    rmdir(folder.c_str());
}

void WriteSource(const uint8_t* data, size_t size) {
    const int fd = open(source_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror("cannot write the fuzz input");
        std::abort();
    }
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written <= 0) {
            std::perror("cannot write the fuzz input");
            std::abort();
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // tmpfs keeps the write-then-open of every input off the disk.
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/c2l-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    folder = pattern;
    source_path = folder + "/cubemap1.png";
    std::atexit(RemoveFolder);
    InstallPixmapLoaders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteSource(data, size);
    LoadFailure failure;
    PixmapRef pixmap = LoadPixmapFromUrl(source_path, &failure);
    AbortOnBrokenPromise(pixmap, failure, /*require_reason=*/true);
    return 0;
}
