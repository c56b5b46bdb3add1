// The file side of a save on Windows: the checks on an existing target, the
// temporaries beside it (named after the process, so a later run can remove
// those a killed process left), the write-through flush and the replacing
// rename; and the straight open of a device or pipe (NUL, a named pipe). A
// console close or Ctrl+C runs its handler on a thread of its own, so the
// temporaries are opened with delete sharing: the handler's DeleteFile takes
// them away even while this thread still writes.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "image/output_file.h"
#include "image/output_file_names.h"

namespace {

// The temporaries pending, readable by the console handler without
// allocating: a slot's path is complete whenever its flag is set. Slots are
// taken and given back on the save's turn (SaveTurn).
struct PendingTemporary {
    char path[MAX_PATH];
    std::atomic<bool> used{false};
};
PendingTemporary pending[kMaxPendingTemporaries];

// The suffix after the process: the attempt's number.
constexpr size_t kMaxSuffixLength = 2;
constexpr const char* kSuffixDigits = "0123456789";

int ErrnoFor(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return ENOENT;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        default:
            return EIO;
    }
}

bool Fail(SaveFailure& failure, SaveFailure::Kind kind) {
    failure = {kind, errno};
    return false;
}

bool FailWith(SaveFailure& failure, SaveFailure::Kind kind, DWORD error) {
    errno = ErrnoFor(error);
    return Fail(failure, kind);
}

// A stream over handle, which it then owns; null (handle closed, errno set)
// when the C runtime cannot take it.
std::unique_ptr<TCStream> StreamOver(HANDLE handle) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        _close(fd);
        return nullptr;
    }
    return std::make_unique<TCStream>(file);
}

// Whether name is there and is a character device or a pipe: such a target has
// no old bytes to keep and is written to as it stands.
bool IsDeviceOrPipe(const std::string& name) {
    const HANDLE probe =
        CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(probe);
    CloseHandle(probe);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    return path.substr(0, slash + 1);
}

uint64_t Ticks(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Whether the temporary last written at written by process may go: that
// process is gone, or the number now belongs to one created after the
// temporary was last written (two seconds of slack).
bool WriterIsGone(unsigned long process, const FILETIME& written) {
    const HANDLE handle =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
    if (handle == nullptr) {
        // No such process; one we may not look at is still at work.
        return GetLastError() == ERROR_INVALID_PARAMETER;
    }
    DWORD exit_code = 0;
    FILETIME created, exited, kernel, user;
    bool gone = GetExitCodeProcess(handle, &exit_code) && exit_code != STILL_ACTIVE;
    if (!gone && GetProcessTimes(handle, &created, &exited, &kernel, &user)) {
        gone = Ticks(created) > Ticks(written) + 2 * 10000000ull;
    }
    CloseHandle(handle);
    return gone;
}

// Removes the temporaries in directory that a process of ours left when it
// was ended mid-save; once per folder and process.
void RemoveLeftTemporaries(const std::string& directory) {
    if (!FirstSweepOf(directory)) return;
    const std::string prefix = directory == "." ? "" : directory;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((prefix + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = found.cFileName;
        std::optional<unsigned long> writer;
        for (size_t length = 1; length <= kMaxSuffixLength && !writer; ++length) {
            writer = WriterOfTemporary(name, length, kSuffixDigits);
        }
        const std::string path = prefix + name;
        if (writer && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            !IsPendingIn(pending, path) && WriterIsGone(*writer, found.ftLastWriteTime)) {
            DeleteFileA(path.c_str());
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// Creates "<dir>\.<name>.saving-<process>-<n>" beside target, open for
// writing, and notes it as pending in a free slot, whose number it returns;
// -1 with errno set when it cannot be made. handle receives the open file.
int CreatePendingTemporary(const std::string& target, HANDLE& handle) {
    const size_t slash = target.find_last_of("/\\");
    const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    const std::string stem = target.substr(0, name_start) +
                             TemporaryNameStem(target.substr(name_start), GetCurrentProcessId());
    int slot = 0;
    while (slot < kMaxPendingTemporaries && pending[slot].used) ++slot;
    if (slot == kMaxPendingTemporaries) {
        errno = EMFILE;
        return -1;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = stem + std::to_string(attempt);
        if (path.size() >= sizeof pending[slot].path) {
            errno = ENAMETOOLONG;
            return -1;
        }
        std::memcpy(pending[slot].path, path.c_str(), path.size() + 1);
        handle = CreateFileA(pending[slot].path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                             nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            pending[slot].used = true;
            return slot;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            errno = ErrnoFor(error);
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

void DropPending(int slot) {
    if (slot >= 0 && pending[slot].used.exchange(false)) {
        DeleteFileA(pending[slot].path);
    }
}

}  // namespace

TOutputFile::~TOutputFile() {
    stream_.reset();
    DropPending(slot_);
}

bool TOutputFile::Open(const std::string& name, SaveFailure& failure) {
    turn_ = std::unique_lock<std::recursive_mutex>(SaveTurn());
    target_ = name;
    if (IsDeviceOrPipe(target_)) {
        const HANDLE handle =
            CreateFileA(target_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return FailWith(failure, SaveFailure::kCannotOpen, GetLastError());
        }
        stream_ = StreamOver(handle);
        return stream_ != nullptr || Fail(failure, SaveFailure::kCannotOpen);
    }
    // An existing target that is read-only, or a folder, stays as it is: the
    // save fails as an open for writing would.
    const DWORD attributes = GetFileAttributesA(target_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            errno = EISDIR;
            return Fail(failure, SaveFailure::kCannotOpen);
        }
        if (attributes & FILE_ATTRIBUTE_READONLY) {
            errno = EACCES;
            return Fail(failure, SaveFailure::kCannotOpen);
        }
    }
    RemoveLeftTemporaries(DirectoryOf(target_));
    HANDLE handle = INVALID_HANDLE_VALUE;
    slot_ = CreatePendingTemporary(target_, handle);
    if (slot_ < 0) {
        return Fail(failure, SaveFailure::kCannotOpen);
    }
    stream_ = StreamOver(handle);
    return stream_ != nullptr || Fail(failure, SaveFailure::kCannotOpen);
}

bool TOutputFile::Finish(SaveFailure& failure) {
    if (stream_ == nullptr) {
        return true;  // finished before
    }
    if (!stream_->Flush()) {
        stream_.reset();
        return Fail(failure, SaveFailure::kWriteFailed);
    }
    if (slot_ >= 0) {
        const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream_->File())));
        if (!FlushFileBuffers(handle)) {
            const DWORD error = GetLastError();
            stream_.reset();
            return FailWith(failure, SaveFailure::kWriteFailed, error);
        }
    }
    const bool closed = stream_->Close();
    stream_.reset();
    return closed || Fail(failure, SaveFailure::kWriteFailed);
}

bool TOutputFile::Place(SaveFailure& failure) {
    if (!Finish(failure)) {
        return false;
    }
    if (slot_ < 0) {
        return true;
    }
    if (!MoveFileExA(pending[slot_].path, target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return FailWith(failure, SaveFailure::kCannotOpen, GetLastError());
    }
    pending[slot_].used = false;
    slot_ = -1;
    return true;
}

bool TOutputFile::Commit(SaveFailure& failure) { return Finish(failure) && Place(failure); }

void RemovePendingSaveTemporary() {
    for (PendingTemporary& slot : pending) {
        if (slot.used.exchange(false)) {
            DeleteFileA(slot.path);
        }
    }
}

bool LeftByGoneProcess(const std::string& path, unsigned long process) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    return WriterIsGone(process, data.ftLastWriteTime);
}

unsigned long CurrentProcessNumber() { return GetCurrentProcessId(); }
