// SavePixmapAsPng on Linux: encodes into a temporary beside the target, syncs
// it and renames it over the target, so an interrupted or failed save never
// leaves a partial file under the target name. Signals are the interruption:
// the temporary's path is kept where their handlers can remove it.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "image/error.h"
#include "image/png_writer.h"
#include "image/stream.h"

namespace {

// The temporary of the save in progress, kept where a signal handler can read
// it without allocating: the path is complete whenever the flag is set.
char pending_path[PATH_MAX];
volatile sig_atomic_t pending = 0;

// Owns the temporary for the length of one save: removes it unless it was
// renamed into place.
class PendingTemporary {
  public:
    // Creates "<dir>/.<name>.XXXXXX" beside target; -1 when it cannot be made.
    int Create(const std::string& target) {
        const size_t slash = target.rfind('/');
        const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
        const std::string path =
            target.substr(0, name_start) + "." + target.substr(name_start) + ".XXXXXX";
        if (path.size() >= sizeof pending_path) {
            errno = ENAMETOOLONG;
            return -1;
        }
        std::memcpy(pending_path, path.c_str(), path.size() + 1);
        // A fatal signal delivered as the create returns would find the file
        // made but not yet noted. Every signal is held back until it is noted,
        // so the handler of one that arrived meanwhile removes the file.
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous);
        const int fd = mkostemp(pending_path, O_CLOEXEC);
        if (fd >= 0) {
            std::atomic_signal_fence(std::memory_order_seq_cst);
            pending = 1;
        }
        const int create_errno = errno;
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        errno = create_errno;
        return fd;
    }
    const char* Path() const { return pending_path; }
    void Committed() { pending = 0; }
    ~PendingTemporary() {
        if (pending) {
            unlink(pending_path);
            pending = 0;
        }
    }
};

// A symbolic link is written through, as an open of the name would: the file
// it names is the one replaced.
std::string ResolveTarget(const std::string& name) {
    struct stat link;
    if (lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = realpath(name.c_str(), nullptr)) {
            std::string resolved = real;
            std::free(real);
            return resolved;
        }
    }
    return name;
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// fsync reports EINVAL or ENOSYS where the file system has nothing to sync;
// anything else means the bytes may not be on disk.
bool SyncFile(int fd) { return fsync(fd) == 0 || errno == EINVAL || errno == ENOSYS; }

void SyncDirectory(const std::string& directory) {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

[[noreturn]] void RaiseWriteError() { throw TStreamError("Error writing to stream"); }

}  // namespace

int SavePixmapAsPng(const TPixmap& pixmap, const std::string& url, int compression) {
    // An existing target that we may not write, or that is not a plain file,
    // stays as it is: the save fails as an open for writing by the file's owner
    // would. A target whose owner has no write permission counts as protected
    // even for root, whom permission bits do not stop.
    const std::string target = ResolveTarget(FileNameFromUrl(url));
    struct stat existing;
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
        return 0;
    }
    if (exists && (access(target.c_str(), W_OK) != 0 || (existing.st_mode & S_IWUSR) == 0)) {
        errno = EACCES;
        return 0;
    }

    PendingTemporary temporary;
    const int fd = temporary.Create(target);
    if (fd < 0) {
        return 0;
    }
    fchmod(fd, exists ? (existing.st_mode & 0777) : NewFileMode());
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        return 0;
    }
    TCStream stream(file);
    if (SavePixmapAsPngToStream(pixmap, stream, compression) == 0) {
        return 0;
    }
    if (!stream.Flush() || !SyncFile(fileno(stream.File())) || !stream.Close()) {
        RaiseWriteError();
    }
    if (rename(temporary.Path(), target.c_str()) != 0) {
        return 0;
    }
    temporary.Committed();
    SyncDirectory(DirectoryOf(target));
    return 1;
}

void RemovePendingSaveTemporary() {
    if (pending) {
        unlink(pending_path);
        pending = 0;
    }
}
