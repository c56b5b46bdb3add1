// The names of a save's temporaries: ".<name>.saving-<process>-<suffix>" beside
// the target <name>, so a later run can tell which process wrote one and
// remove it once that process is gone (image/output_file.h). Plain text work,
// the same on every system.
#pragma once

#include <optional>
#include <string>

// The start of the temporary's name for the file called name (no folder),
// written by process: ".<name>.saving-<process>-"; the system adds its suffix.
std::string TemporaryNameStem(const std::string& name, unsigned long process);

// The process that wrote the temporary file_name (no folder), when the name is
// one TemporaryNameStem began and a suffix of suffix_length characters from
// suffix_characters ended; nothing for any other name.
std::optional<unsigned long> WriterOfTemporary(const std::string& file_name, size_t suffix_length,
                                               const char* suffix_characters);
