// The file side of a save: the checks on an existing target, the temporaries
// beside it (named where a signal handler can remove them, and after the
// process, so a later run can remove those a killed process left), their mode,
// the sync and the rename; and the straight open of a device or FIFO.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "image/output_file.h"
#include "image/output_file_names.h"

namespace {

// The temporaries pending, kept where a signal handler can read them without
// allocating: a slot's path is complete whenever its flag is set. Slots are
// taken and given back on the save's turn (SaveTurn).
struct PendingTemporary {
    char path[PATH_MAX];
    volatile sig_atomic_t used;
};
PendingTemporary pending[kMaxPendingTemporaries];

// What mkostemp puts in place of the template's XXXXXX.
constexpr size_t kSuffixLength = 6;
constexpr const char* kSuffixCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// When the process numbered process started, in seconds since the epoch, as
// /proc says; nothing where it cannot tell.
std::optional<double> ProcessStart(unsigned long process) {
    static const double boot = [] {
        double seconds = -1;
        if (std::FILE* stat = std::fopen("/proc/stat", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, stat) != nullptr) {
                if (std::sscanf(line, "btime %lf", &seconds) == 1) break;
            }
            std::fclose(stat);
        }
        return seconds;
    }();
    const long ticks = sysconf(_SC_CLK_TCK);
    if (boot < 0 || ticks <= 0) return std::nullopt;
    std::FILE* stat = std::fopen(("/proc/" + std::to_string(process) + "/stat").c_str(), "r");
    if (stat == nullptr) return std::nullopt;
    char text[1024];
    const size_t length = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    text[length] = '\0';
    // The name in parentheses may hold spaces; the start time is the 20th
    // field after it (the 22nd in all).
    const char* field = std::strrchr(text, ')');
    for (int i = 0; field != nullptr && i < 20; ++i) {
        field = std::strchr(field + 1, ' ');
    }
    unsigned long long start_ticks = 0;
    if (field == nullptr || std::sscanf(field + 1, "%llu", &start_ticks) != 1) return std::nullopt;
    return boot + static_cast<double>(start_ticks) / static_cast<double>(ticks);
}

// Whether the temporary written last at written by process may go: that
// process is gone, or the number now belongs to one started after the
// temporary was last written (two seconds of slack for the clocks' grain).
bool WriterIsGone(unsigned long process, double written) {
    if (process == 0 || process > static_cast<unsigned long>(INT_MAX)) return false;
    if (kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH) return true;
    const std::optional<double> started = ProcessStart(process);
    return started && *started > written + 2;
}

// Removes the temporaries in directory that a process of ours left when it
// was killed mid-save; once per folder and process.
void RemoveLeftTemporaries(const std::string& directory) {
    if (!FirstSweepOf(directory)) return;
    DIR* folder = opendir(directory.c_str());
    if (folder == nullptr) return;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        const std::optional<unsigned long> writer =
            WriterOfTemporary(name, kSuffixLength, kSuffixCharacters);
        if (!writer) continue;
        const std::string path = directory + "/" + name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
            IsPendingIn(pending, path)) {
            continue;
        }
        const double written =
            static_cast<double>(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec / 1e9;
        if (WriterIsGone(*writer, written)) unlink(path.c_str());
    }
    closedir(folder);
}

// Creates "<dir>/.<name>.saving-<pid>-XXXXXX" beside target and notes it as
// pending in a free slot, whose number it returns; -1 with errno set when it
// cannot be made. fd receives the open file.
int CreatePendingTemporary(const std::string& target, int& fd) {
    const size_t slash = target.rfind('/');
    const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    const std::string path =
        target.substr(0, name_start) +
        TemporaryNameStem(target.substr(name_start), static_cast<unsigned long>(getpid())) +
        "XXXXXX";
    int slot = 0;
    while (slot < kMaxPendingTemporaries && pending[slot].used) ++slot;
    if (slot == kMaxPendingTemporaries) {
        errno = EMFILE;
        return -1;
    }
    if (path.size() >= sizeof pending[slot].path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(pending[slot].path, path.c_str(), path.size() + 1);
    // A fatal signal delivered as the create returns would find the file made
    // but not yet noted. Every signal is held back until it is noted, so the
    // handler of one that arrived meanwhile removes the file.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    fd = mkostemp(pending[slot].path, O_CLOEXEC);
    if (fd >= 0) {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        pending[slot].used = 1;
    }
    const int create_errno = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = create_errno;
    return fd >= 0 ? slot : -1;
}

void DropPending(int slot) {
    if (slot >= 0 && pending[slot].used) {
        unlink(pending[slot].path);
        pending[slot].used = 0;
    }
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
    DropPending(slot_);
}

bool TOutputFile::Open(const std::string& name, SaveFailure& failure) {
    turn_ = std::unique_lock<std::recursive_mutex>(SaveTurn());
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
    RemoveLeftTemporaries(DirectoryOf(target_));
    int fd = -1;
    slot_ = CreatePendingTemporary(target_, fd);
    if (slot_ < 0) {
        return Fail(failure, SaveFailure::kCannotOpen);
    }
    fchmod(fd, exists ? (existing.st_mode & 0777) : NewFileMode());
    stream_ = StreamOver(fd);
    return stream_ != nullptr || Fail(failure, SaveFailure::kCannotOpen);
}

bool TOutputFile::Finish(SaveFailure& failure) {
    if (stream_ == nullptr) {
        return true;  // finished before
    }
    const bool finished =
        stream_->Flush() && (slot_ < 0 || SyncFile(fileno(stream_->File()))) && stream_->Close();
    const int error = errno;
    stream_.reset();
    errno = error;
    return finished || Fail(failure, SaveFailure::kWriteFailed);
}

bool TOutputFile::Place(SaveFailure& failure) {
    if (!Finish(failure)) {
        return false;
    }
    if (slot_ < 0) {
        return true;
    }
    if (rename(pending[slot_].path, target_.c_str()) != 0) {
        return Fail(failure, SaveFailure::kCannotOpen);
    }
    pending[slot_].used = 0;
    slot_ = -1;
    SyncDirectory(DirectoryOf(target_));
    return true;
}

bool TOutputFile::Commit(SaveFailure& failure) { return Finish(failure) && Place(failure); }

void RemovePendingSaveTemporary() {
    for (int slot = 0; slot < kMaxPendingTemporaries; ++slot) {
        if (pending[slot].used) {
            unlink(pending[slot].path);
            pending[slot].used = 0;
        }
    }
}

bool LeftByGoneProcess(const std::string& path, unsigned long process) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || info.st_uid != geteuid()) return false;
    return WriterIsGone(process,
                        static_cast<double>(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec / 1e9);
}

unsigned long CurrentProcessNumber() { return static_cast<unsigned long>(getpid()); }
