// The tile set's folder, written whole beside its target and renamed into
// place (std::filesystem, so the same code serves both systems).
#include "image/tile_folder.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include "image/output_file.h"
#include "image/output_file_names.h"
#include "image/stream.h"

namespace fs = std::filesystem;

namespace {

// SweepLeftFolders looks for both marks and treats them differently: a folder named with the
// building mark is always removed, while one named with the replaced mark may be renamed back onto
// its target.
constexpr const char* kBuildingMark = ".building-";
constexpr const char* kReplacedMark = ".replaced-";
// A folder's suffix after its process's number: 16 hexadecimal digits.
constexpr size_t kSuffixLength = 16;
// Handed to WriterOfTemporary with kSuffixLength; these are the lowercase digits that
// RandomSuffix's %016llx prints.
constexpr const char* kSuffixCharacters = "0123456789abcdef";

// system_error is 0 when error holds no error, so a failure with no system cause carries no error
// number.
SaveFailure FailureOf(SaveFailure::Kind kind, const std::error_code& error) {
    SaveFailure failure;
    failure.kind = kind;
    failure.system_error = error ? error.value() : 0;
    return failure;
}

// ".<name><mark><process>-<suffix>" beside target.
fs::path SiblingOf(const fs::path& target, const char* mark, const std::string& suffix) {
    // The sibling sits in the target's parent, never inside the target, so Commit's renames stay
    // within one folder.
    return target.parent_path() /
           (TemporaryNameStem(target.filename().string(), CurrentProcessNumber(), mark) + suffix);
}

// A suffix no other run into the same folder picks.
std::string RandomSuffix() {
    // Two draws fill one 64-bit value: the first is shifted into the high half and the second is
    // XORed into the low half.
    std::random_device device;
    const uint64_t value = (static_cast<uint64_t>(device()) << 32) ^ device();
    char text[kSuffixLength + 1];
    // %016llx pads to exactly 16 digits, so a value of 0xab prints as "00000000000000ab"; text's
    // 17 bytes hold those digits and the terminating NUL.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// What runs killed outright left in folder: a set being built is removed; an
// old set moved aside for a new one that never came is put back, else
// removed. What a process still at work (this one too) holds stays.
void SweepLeftFolders(const fs::path& folder) {
    // Every call here takes error, so the sweep never throws; a folder that cannot be listed gives
    // the end iterator, and then nothing is swept.
    std::error_code error;
    // Matches are gathered first and renamed or removed only after the listing ends, so the
    // directory is not changed while it is being iterated.
    std::vector<std::pair<fs::path, const char*>> left;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(folder.empty() ? fs::path(".") : folder, error)) {
        const std::string name = entry.path().filename().string();
        for (const char* mark : {kBuildingMark, kReplacedMark}) {
            const std::optional<unsigned long> writer =
                WriterOfTemporary(name, kSuffixLength, kSuffixCharacters, mark);
            // A folder is left alone when it belongs to this process or when LeftByGoneProcess
            // does not report its writer gone.
            if (writer && *writer != CurrentProcessNumber() &&
                LeftByGoneProcess(entry.path().string(), *writer)) {
                left.emplace_back(entry.path(), mark);
            }
        }
    }
    for (const auto& [path, mark] : left) {
        const std::string name = path.filename().string();
        // The target's name is the entry's name without its leading dot and without everything
        // from the last mark on, so ".tiles.building-…" gives "tiles".
        const fs::path target = path.parent_path() / name.substr(1, name.rfind(mark) - 1);
        // An old set goes back only when nothing now holds the target name; symlink_status counts
        // a dangling link as holding it. Every other match, a newer set in place or a building
        // folder, is removed.
        if (mark == kReplacedMark && !fs::exists(fs::symlink_status(target, error))) {
            fs::rename(path, target, error);
        } else {
            fs::remove_all(path, error);
        }
    }
}

}  // namespace

// Without Commit, the temporary folder and every file written into it are removed, so the target
// stays as it was; committed_ stops this once the folder has been renamed into place.
TTileFolder::~TTileFolder() {
    if (!temporary_.empty() && !committed_) {
        std::error_code error;
        fs::remove_all(fs::path(temporary_), error);
    }
}

bool TTileFolder::Open(const std::string& target, SaveFailure& failure) {
    target_ = FileNameFromUrl(target);
    fs::path path(target_);
    // A target ending in a separator, such as "out/tiles/", has an empty filename; its parent
    // "out/tiles" is taken instead, so the sibling names and the sweep use the folder's own name
    // and parent.
    if (path.filename().empty()) {
        path = path.parent_path();
        target_ = path.string();
    }
    // The sweep runs before this run's own folder exists, so it clears only what earlier runs
    // left.
    SweepLeftFolders(path.parent_path());
    suffix_ = RandomSuffix();
    const fs::path temporary = SiblingOf(path, kBuildingMark, suffix_);
    std::error_code error;
    // Any folder already of that name is cleared first, so a false result from create_directory
    // means the folder could not be made.
    fs::remove_all(temporary, error);
    if (!fs::create_directory(temporary, error)) {
        failure = FailureOf(SaveFailure::kCannotOpen, error);
        return false;
    }
    // temporary_ is set only on success, so after a failed Open the destructor removes nothing.
    temporary_ = temporary.string();
    return true;
}

std::string TTileFolder::FullPath(const std::string& path, SaveFailure& failure) {
    const fs::path full = fs::path(temporary_) / fs::path(path);
    std::error_code error;
    // Several threads may make the same parent folders at once; create_directories reports no
    // error for a folder that already exists, so only a real failure stops here.
    fs::create_directories(full.parent_path(), error);
    if (error) {
        failure = FailureOf(SaveFailure::kCannotOpen, error);
        // The empty path is WriteFile's sign of failure, with failure already set.
        return "";
    }
    return full.string();
}

bool TTileFolder::WriteFile(const std::string& path, SaveFailure& failure,
                            const std::function<bool(TCStream&, SaveFailure&)>& write) {
    const std::string full = FullPath(path, failure);
    if (full.empty()) {
        return false;
    }
    std::unique_ptr<TCStream> stream = OpenCStream(full, "wb");
    if (stream == nullptr) {
        failure =
            FailureOf(SaveFailure::kCannotOpen, std::error_code(errno, std::generic_category()));
        return false;
    }
    // A failing write sets its own failure; the partial file stays in the temporary folder and
    // goes with it unless Commit runs.
    if (!write(*stream, failure)) {
        return false;
    }
    // The result of Close is checked as well and reported as kWriteFailed.
    if (!stream->Close()) {
        failure =
            FailureOf(SaveFailure::kWriteFailed, std::error_code(errno, std::generic_category()));
        return false;
    }
    return true;
}

bool TTileFolder::WriteImage(const std::string& path, const TPixmap& pixels,
                             const TImageCodec& codec, const TEncodeRequest& request,
                             SaveFailure& failure) {
    // The lambda captures by reference, which holds because WriteFile calls it before it returns.
    return WriteFile(path, failure, [&](TCStream& stream, SaveFailure& failed) {
        return codec.encode(pixels, request, stream, failed);
    });
}

bool TTileFolder::WriteText(const std::string& path, const std::string& text,
                            SaveFailure& failure) {
    return WriteFile(path, failure, [&](TCStream& stream, SaveFailure& failed) {
        // A short write counts as a failure, with errno as its cause.
        if (stream.Write(text.data(), text.size()) != text.size()) {
            failed = FailureOf(SaveFailure::kWriteFailed,
                               std::error_code(errno, std::generic_category()));
            return false;
        }
        return true;
    });
}

bool TTileFolder::Commit(SaveFailure& failure) {
    const fs::path target(target_);
    const fs::path replaced = SiblingOf(target, kReplacedMark, suffix_);
    std::error_code error;
    // The steps run in this order: the old set is moved aside, the new set is renamed in, and only
    // then is the old set removed. A kill between the two renames leaves the old set under the
    // replaced mark, which a later sweep puts back.
    const bool had_old = fs::exists(fs::symlink_status(target, error));
    if (had_old) {
        // Any folder already under this run's replaced name is cleared, so the rename has a free
        // place to go.
        fs::remove_all(replaced, error);
        fs::rename(target, replaced, error);
        if (error) {
            failure = FailureOf(SaveFailure::kCannotOpen, error);
            return false;
        }
    }
    // A successful rename clears error, so a failure at the earlier remove_all is not reported
    // here.
    fs::rename(fs::path(temporary_), target, error);
    if (error) {
        failure = FailureOf(SaveFailure::kCannotOpen, error);
        // The old set is put back using a separate error_code, so failure keeps the cause of the
        // refused rename.
        if (had_old) {
            std::error_code back;
            fs::rename(replaced, target, back);
        }
        return false;
    }
    // committed_ is set before the old set is removed, so a failed removal still returns true and
    // the new set stays in place.
    committed_ = true;
    if (had_old) {
        fs::remove_all(replaced, error);
    }
    return true;
}

bool IsNonEmptyFolderOrFile(const std::string& name) {
    std::error_code error;
    const fs::path path(FileNameFromUrl(name));
    // fs::status follows links, so a missing name or a broken link gives false.
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) {
        return false;
    }
    if (!fs::is_directory(status)) {
        return true;
    }
    // A folder with no entries, or one that cannot be listed (the end iterator), counts as empty.
    return fs::directory_iterator(path, error) != fs::directory_iterator();
}
