// TOutputFile: where the bytes of a saved file go, apart from how they are
// encoded. An existing regular file, or a name not taken yet, is replaced
// atomically: the bytes go to a temporary beside it, which is synced and renamed
// over the name only when complete, so the name always holds either its old
// bytes or the whole new file. An existing character device or FIFO (/dev/null,
// a named pipe) has no old bytes to keep and is written to directly, as other
// tools do. One save runs at a time: a second Open waits until the first
// TOutputFile has committed or gone.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "image/save_failure.h"
#include "image/stream.h"

class TOutputFile {
  public:
    TOutputFile() = default;
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;
    // A temporary that was not committed is closed and removed.
    ~TOutputFile();

    // Opens the way to the file named target. A symbolic link is written
    // through: the file it names is the one replaced. Refused (false, failure
    // kCannotOpen) as an open for writing by the file's owner would refuse it: a
    // target we may not write, or whose owner has no write permission (so even
    // for root), gives EACCES; a directory EISDIR; a socket or block device
    // EINVAL; a missing or unwritable folder the system's own reason. A FIFO
    // with no reader waits here for one, as any writer of a FIFO does.
    bool Open(const std::string& target, SaveFailure& failure);

    // The stream the encoder writes to, valid between Open and Commit.
    TStream& Stream() { return *stream_; }

    // Hands the written bytes over for good: flushes them, and for a
    // replacement syncs and closes the temporary, renames it over the target and
    // syncs the folder. False with failure set: kWriteFailed when the file system
    // did not take or confirm the bytes (the temporary is then removed and the
    // old file stays), kCannotOpen when the rename failed.
    bool Commit(SaveFailure& failure);

  private:
    std::unique_lock<std::mutex> turn_;  // held from Open to Commit or the end
    std::unique_ptr<TCStream> stream_;
    std::string target_;
    bool replacing_ = false;
};

// For a fatal signal arriving mid-save: removes the temporary file of a save in
// progress, if any. Async-signal-safe.
void RemovePendingSaveTemporary();
