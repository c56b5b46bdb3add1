// Scratch folders and whole-file reads and writes for tests.
#include "tests/support/scratch_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// A stream that failed to open also fails the write, so the single check after write covers both;
// trunc replaces any existing content.
void WriteWhole(const std::string& path, const char* data, size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(data, static_cast<std::streamsize>(size));
    if (!file) {
        throw std::runtime_error("fixture: cannot write " + path);
    }
}

}  // namespace

void WriteFile(const std::string& path, const Bytes& bytes) {
    // The bytes are reinterpreted as chars for ofstream::write; an empty vector leaves an empty
    // file.
    WriteWhole(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void WriteFile(const std::string& path, std::string_view text) {
    WriteWhole(path, text.data(), text.size());
}

Bytes ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("fixture: cannot read " + path);
    }
    // Binary mode and istreambuf_iterator take every byte up to end of file, zero bytes and line
    // ends untranslated.
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // No check and no throw: a file that cannot be opened gives the buffer nothing to copy, and an
    // empty string comes back.
    text << in.rdbuf();
    return text.str();
}

bool PathExists(const std::string& path) {
    // The name itself, as lstat sees it: a dangling symbolic link exists.
    std::error_code ignored;
    return std::filesystem::symlink_status(path, ignored).type() !=
           std::filesystem::file_type::not_found;
}

ScratchDir::ScratchDir() {
    // A fresh name of our own: create_directory fails on one that exists.
    std::random_device random;
    // Up to 100 random names are tried; create_directory returns false for a name that already
    // exists, so the first one it makes is ours alone.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / ("c2l-test-" + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate.generic_string();
        }
    }
    if (path_.empty()) {
        throw std::runtime_error("fixture: cannot make a scratch folder");
    }
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // Tests make files and folders read-only; give the owner access back first.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    // Permissions are added before removal because entries in a folder without write and search
    // permission cannot be deleted; failures go to ignored.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
        // Symbolic links are skipped because permissions follows a link and would change its
        // target, which may lie outside the folder.
        if (!entry.is_symlink(ignored)) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    // This uses the throwing iterator, so a missing folder raises filesystem_error.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order, so the names are sorted to make comparisons
    // repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ScratchDir::Entries() const { return NamesIn(path_); }
