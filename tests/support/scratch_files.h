// Files for tests: scratch folders that clean up after themselves, and whole-file
// reads and writes (bytes or text).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Writes the whole file (replacing it); throws when it cannot.
void WriteFile(const std::string& path, const Bytes& bytes);
void WriteFile(const std::string& path, std::string_view text);
// The whole file; throws when it cannot be read.
Bytes ReadFile(const std::string& path);
// The whole file as text; empty when it cannot be read.
std::string ReadText(const std::string& path);
// Whether anything (a dangling symbolic link too) has this name.
bool PathExists(const std::string& path);
// The names in folder (without "." and ".."), sorted: a leftover temporary shows
// as an extra one.
std::vector<std::string> NamesIn(const std::string& folder);

// A fresh folder under the temporary directory, removed with its contents (read-only
// files and folders too) when the object goes.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Names in the folder (without "." and ".."), sorted.
    std::vector<std::string> Entries() const;

  private:
    std::string path_;
};
