// TOutputFile: where the bytes of a saved file go, apart from how they are
// encoded. An existing regular file, or a name not taken yet, is replaced
// atomically: the bytes go to a temporary beside it, which is synced and renamed
// over the name only when complete, so the name always holds either its old
// bytes or the whole new file. An existing character device or FIFO (/dev/null,
// a named pipe) has no old bytes to keep and is written to directly, as other
// tools do. One save runs at a time: a second Open waits until the first
// TOutputFile has committed or gone. TOutputFileSet replaces several files as
// one result (the six faces of a cube map): all are written, and only then all
// renamed.
// A temporary is named ".<name>.saving-<process>-<suffix>" after its target and
// the process writing it. A process killed mid-save (SIGKILL, a power cut
// aside) cannot remove its own; the first save into a folder in a later run
// removes every such temporary of ours whose process is gone (or is another
// process under a reused number, started after the temporary was last
// written), and never one of a process still at work.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

    // Commit in its two steps, for a set of files replaced as one: Finish
    // flushes the bytes and, for a replacement, syncs and closes the temporary
    // (kWriteFailed as Commit says); Place renames it over the target and
    // syncs the folder (kCannotOpen when the rename failed).
    bool Finish(SaveFailure& failure);
    bool Place(SaveFailure& failure);

  private:
    std::unique_lock<std::recursive_mutex> turn_;  // held from Open to Commit or the end
    std::unique_ptr<TCStream> stream_;
    std::string target_;
    int slot_ = -1;  // of the pending temporary of a replacement; -1: none
};

// Several files saved as one result: each is opened and written in turn, its
// temporary finished, and Commit renames them all only once every one is
// complete. A set that goes without Commit, or whose Commit fails before the
// first rename, leaves every old file as it was and no temporary. The set
// holds the turn of the saves from its construction to its end, so its files
// and no other save's are pending together.
class TOutputFileSet {
  public:
    TOutputFileSet();
    TOutputFileSet(const TOutputFileSet&) = delete;
    TOutputFileSet& operator=(const TOutputFileSet&) = delete;
    ~TOutputFileSet();

    // The next file of the set, opened onto target as TOutputFile::Open opens
    // it; null with failure set. Valid as long as the set.
    TOutputFile* Open(const std::string& target, SaveFailure& failure);
    // Finishes a file of the set once its bytes are written (TOutputFile::Finish).
    bool Finish(TOutputFile& file, SaveFailure& failure);
    // Renames every file into place, in the order they were opened; false with
    // failure and failed_target (the name it was opened with) on the first
    // that cannot be.
    bool Commit(SaveFailure& failure, std::string& failed_target);

  private:
    std::unique_lock<std::recursive_mutex> turn_;
    std::vector<std::unique_ptr<TOutputFile>> files_;
    std::vector<std::string> targets_;  // as each file was opened
};

// The turn every save takes from its Open to its end (a set's for the whole
// set): recursive, so the files of a set open on the set's own turn.
std::recursive_mutex& SaveTurn();

// The most temporaries pending at once: a set of six faces, and room.
constexpr int kMaxPendingTemporaries = 8;

// For a fatal signal arriving mid-save: removes the temporary files of the save
// in progress, if any. Async-signal-safe.
void RemovePendingSaveTemporary();

// Whether the file or folder at path, whose name says process wrote it (a
// temporary's name), was left by that process: it is ours, and the process is
// gone or its number now belongs to one started after path was last written.
// The sweeps of a save's temporaries and of a tile set's folders ask it.
bool LeftByGoneProcess(const std::string& path, unsigned long process);
// This process's number, as the temporaries' names hold it.
unsigned long CurrentProcessNumber();
