// The file side of a save: the checks on an existing target, the temporary
// beside it (named where a signal handler can remove it), its mode, the sync
// and the rename; and the straight open of a device or FIFO.
#include "image/output_file.h"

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

namespace {

// The temporary of the save in progress, kept where a signal handler can read
// it without allocating: the path is complete whenever the flag is set.
char pending_path[PATH_MAX];
volatile sig_atomic_t pending = 0;

// Taken by each save for its whole course, so that one temporary at a time is
// pending (the signal handler knows one).
std::mutex one_save;

// Creates "<dir>/.<name>.XXXXXX" beside target and notes it as pending; -1
// with errno set when it cannot be made.
int CreatePendingTemporary(const std::string& target) {
    const size_t slash = target.rfind('/');
    const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    const std::string path =
        target.substr(0, name_start) + "." + target.substr(name_start) + ".XXXXXX";
    if (path.size() >= sizeof pending_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(pending_path, path.c_str(), path.size() + 1);
    // A fatal signal delivered as the create returns would find the file made
    // but not yet noted. Every signal is held back until it is noted, so the
    // handler of one that arrived meanwhile removes the file.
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

bool Fail(SaveFailure& failure, SaveFailure::Kind kind) {
    failure = {kind, errno};
    return false;
}

// A stream over fd, which it then owns; null (fd closed, errno set) when the C
// library cannot take it.
std::unique_ptr<TCStream> StreamOver(int fd) {
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    return std::make_unique<TCStream>(file);
}

}  // namespace

TOutputFile::~TOutputFile() {
    stream_.reset();
    if (replacing_ && pending) {
        unlink(pending_path);
        pending = 0;
    }
}

bool TOutputFile::Open(const std::string& name, SaveFailure& failure) {
    turn_ = std::unique_lock<std::mutex>(one_save);
    target_ = ResolveTarget(name);
    struct stat existing;
    const bool exists = stat(target_.c_str(), &existing) == 0;
    if (exists && (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode))) {
        // No bytes to keep and no folder to put a temporary in (/dev): written
        // as it stands. No O_CREAT: the name is there, and a device must not be
        // replaced by a plain file should it vanish meanwhile.
        const int fd = open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            return Fail(failure, SaveFailure::kCannotOpen);
        }
        stream_ = StreamOver(fd);
        return stream_ != nullptr || Fail(failure, SaveFailure::kCannotOpen);
    }
    // An existing target that we may not write, or that is not a plain file,
    // stays as it is: the save fails as an open for writing by the file's owner
    // would. A target whose owner has no write permission counts as protected
    // even for root, whom permission bits do not stop.
    if (exists && !S_ISREG(existing.st_mode)) {
        errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
        return Fail(failure, SaveFailure::kCannotOpen);
    }
    if (exists && (access(target_.c_str(), W_OK) != 0 || (existing.st_mode & S_IWUSR) == 0)) {
        errno = EACCES;
        return Fail(failure, SaveFailure::kCannotOpen);
    }
    const int fd = CreatePendingTemporary(target_);
    if (fd < 0) {
        return Fail(failure, SaveFailure::kCannotOpen);
    }
    replacing_ = true;
    fchmod(fd, exists ? (existing.st_mode & 0777) : NewFileMode());
    stream_ = StreamOver(fd);
    return stream_ != nullptr || Fail(failure, SaveFailure::kCannotOpen);
}

bool TOutputFile::Commit(SaveFailure& failure) {
    if (!stream_->Flush() || (replacing_ && !SyncFile(fileno(stream_->File()))) ||
        !stream_->Close()) {
        return Fail(failure, SaveFailure::kWriteFailed);
    }
    if (!replacing_) {
        return true;
    }
    if (rename(pending_path, target_.c_str()) != 0) {
        return Fail(failure, SaveFailure::kCannotOpen);
    }
    pending = 0;
    SyncDirectory(DirectoryOf(target_));
    return true;
}

void RemovePendingSaveTemporary() {
    if (pending) {
        unlink(pending_path);
        pending = 0;
    }
}
