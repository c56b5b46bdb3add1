// The names of a save's temporaries: ".<name>.saving-<process>-<suffix>" beside
// the target <name>, so a later run can tell which process wrote one and
// remove it once that process is gone (image/output_file.h). Plain text work,
// the same on every system; with the bookkeeping of the sweep that removes
// them, which each system's output file (output_file_posix.cpp,
// output_file_win32.cpp) shares.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The mark of a save's temporary; a tile set's folders have their own
// (image/tile_folder.cpp), in names of the same shape.
constexpr const char* kSavingMark = ".saving-";

// The start of the temporary's name for the file called name (no folder),
// written by process: ".<name>.saving-<process>-" (or mark in place of
// ".saving-"); the system adds its suffix.
std::string TemporaryNameStem(const std::string& name, unsigned long process,
                              const char* mark = kSavingMark);

// The process that wrote the temporary file_name (no folder), when the name is
// one TemporaryNameStem began (with mark in place of kSavingMark) and a suffix
// of suffix_length characters from suffix_characters ended; nothing for any
// other name.
std::optional<unsigned long> WriterOfTemporary(const std::string& file_name, size_t suffix_length,
                                               const char* suffix_characters,
                                               const char* mark = kSavingMark);

// Whether path is a temporary of this process still pending in slots (each
// with a used flag and its path).
template <class Slot, size_t kSlots>
bool IsPendingIn(const Slot (&slots)[kSlots], const std::string& path) {
    for (const Slot& slot : slots) {
        if (slot.used && path == slot.path) return true;
    }
    return false;
}

// True the first time this process asks of directory: the temporaries left
// there are swept once per folder and process. Asked on the save's turn.
bool FirstSweepOf(const std::string& directory);
