// SavePixmapAsPng on Windows: encodes into a temporary beside the target,
// flushes it through to the disk and moves it over the target in one replacing
// rename, so an interrupted or failed save never leaves a partial file under the
// target name. A console close or Ctrl+C is the interruption: its handler runs
// on a thread of its own, so the temporary is opened with delete sharing and the
// handler's DeleteFile takes it away even while this thread still writes.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "image/error.h"
#include "image/png_writer.h"
#include "image/stream.h"

namespace {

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

// Owns the temporary for the length of one save: removes it unless it was
// moved into place.
class PendingTemporary {
  public:
    // Creates "<dir>\.<name>.<process>-<n>" beside target, open for writing;
    // null when it cannot be made.
    std::FILE* Create(const std::string& target) {
        const size_t slash = target.find_last_of("/\\");
        const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
        const std::string stem = target.substr(0, name_start) + "." + target.substr(name_start) +
                                 "." + std::to_string(GetCurrentProcessId()) + "-";
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string path = stem + std::to_string(attempt);
            if (path.size() >= sizeof pending_path) {
                errno = ENAMETOOLONG;
                return nullptr;
            }
            std::memcpy(pending_path, path.c_str(), path.size() + 1);
            const HANDLE handle =
                CreateFileA(pending_path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle == INVALID_HANDLE_VALUE) {
                const DWORD error = GetLastError();
                if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                    continue;
                }
                errno = ErrnoFor(error);
                return nullptr;
            }
            pending = true;
            const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY);
            if (fd < 0) {
                CloseHandle(handle);
                return nullptr;
            }
            std::FILE* file = _fdopen(fd, "wb");
            if (file == nullptr) {
                _close(fd);
            }
            return file;
        }
        errno = EEXIST;
        return nullptr;
    }
    const char* Path() const { return pending_path; }
    void Committed() { pending = false; }
    ~PendingTemporary() {
        if (pending.exchange(false)) {
            DeleteFileA(pending_path);
        }
    }
};

[[noreturn]] void RaiseWriteError() { throw TStreamError("Error writing to stream"); }

}  // namespace

int SavePixmapAsPng(const TPixmap& pixmap, const std::string& url, int compression) {
    // An existing target that is read-only, or that is not a plain file, stays
    // as it is, and the save fails as an open for writing would.
    const std::string target = FileNameFromUrl(url);
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            errno = EISDIR;
            return 0;
        }
        if (attributes & FILE_ATTRIBUTE_READONLY) {
            errno = EACCES;
            return 0;
        }
    }

    PendingTemporary temporary;
    std::FILE* file = temporary.Create(target);
    if (file == nullptr) {
        return 0;
    }
    TCStream stream(file);
    if (SavePixmapAsPngToStream(pixmap, stream, compression) == 0) {
        return 0;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream.File())));
    if (!stream.Flush() || !FlushFileBuffers(handle) || !stream.Close()) {
        RaiseWriteError();
    }
    if (!MoveFileExA(temporary.Path(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        errno = ErrnoFor(GetLastError());
        return 0;
    }
    temporary.Committed();
    return 1;
}

void RemovePendingSaveTemporary() {
    if (pending.exchange(false)) {
        DeleteFileA(pending_path);
    }
}
