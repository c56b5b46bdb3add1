// The file side of a save on Windows: the checks on an existing target, the
// temporary beside it, the write-through flush and the replacing rename; and the
// straight open of a device or pipe (NUL, a named pipe). A console close or
// Ctrl+C runs its handler on a thread of its own, so the temporary is opened
// with delete sharing: the handler's DeleteFile takes it away even while this
// thread still writes.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "image/output_file.h"

namespace {

// Taken by each save for its whole course, so that one temporary at a time is
// pending (the console handler knows one).
std::mutex one_save;

// The temporary of the save in progress, readable by the console handler
// without allocating: the path is complete whenever the flag is set.
char pending_path[MAX_PATH];
std::atomic<bool> pending{false};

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

// Creates "<dir>\.<name>.<process>-<n>" beside target, open for writing, and
// notes it as pending; INVALID_HANDLE_VALUE with errno set when it cannot be made.
HANDLE CreatePendingTemporary(const std::string& target) {
    const size_t slash = target.find_last_of("/\\");
    const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    const std::string stem = target.substr(0, name_start) + "." + target.substr(name_start) + "." +
                             std::to_string(GetCurrentProcessId()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = stem + std::to_string(attempt);
        if (path.size() >= sizeof pending_path) {
            errno = ENAMETOOLONG;
            return INVALID_HANDLE_VALUE;
        }
        std::memcpy(pending_path, path.c_str(), path.size() + 1);
        const HANDLE handle =
            CreateFileA(pending_path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            pending = true;
            return handle;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            errno = ErrnoFor(error);
            return INVALID_HANDLE_VALUE;
        }
    }
    errno = EEXIST;
    return INVALID_HANDLE_VALUE;
}

}  // namespace

TOutputFile::~TOutputFile() {
    stream_.reset();
    if (replacing_ && pending.exchange(false)) {
        DeleteFileA(pending_path);
    }
}

bool TOutputFile::Open(const std::string& name, SaveFailure& failure) {
    turn_ = std::unique_lock<std::mutex>(one_save);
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
    const HANDLE handle = CreatePendingTemporary(target_);
    if (handle == INVALID_HANDLE_VALUE) {
        return Fail(failure, SaveFailure::kCannotOpen);
    }
    replacing_ = true;
    stream_ = StreamOver(handle);
    return stream_ != nullptr || Fail(failure, SaveFailure::kCannotOpen);
}

bool TOutputFile::Commit(SaveFailure& failure) {
    if (!stream_->Flush()) {
        return Fail(failure, SaveFailure::kWriteFailed);
    }
    if (replacing_) {
        const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream_->File())));
        if (!FlushFileBuffers(handle)) {
            return FailWith(failure, SaveFailure::kWriteFailed, GetLastError());
        }
    }
    if (!stream_->Close()) {
        return Fail(failure, SaveFailure::kWriteFailed);
    }
    if (!replacing_) {
        return true;
    }
    if (!MoveFileExA(pending_path, target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return FailWith(failure, SaveFailure::kCannotOpen, GetLastError());
    }
    pending = false;
    return true;
}

void RemovePendingSaveTemporary() {
    if (pending.exchange(false)) {
        DeleteFileA(pending_path);
    }
}
