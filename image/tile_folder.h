// TTileFolder: a folder of many files (a web viewer's tile set) that appears
// whole or not at all. Its files are written into a temporary folder beside
// the target, ".<name>.building-<random>", from any number of threads at
// once; Commit moves an old folder of that name aside, renames the new one into
// place and only then removes the old. A folder that goes without Commit is
// removed with everything in it, so a failed run leaves the old set as it was.
// A run killed outright leaves its folder behind, named with its process's
// number (".<name>.building-<process>-<random>", never taken for a tile set);
// the next Open into the same parent removes it once that process is gone, and
// puts back an old set a killed Commit had moved aside.
#pragma once

#include <functional>
#include <string>

#include "image/codec.h"
#include "image/pixmap.h"
#include "image/save_failure.h"
#include "image/stream.h"

class TTileFolder {
  public:
    TTileFolder() = default;
    TTileFolder(const TTileFolder&) = delete;
    TTileFolder& operator=(const TTileFolder&) = delete;
    ~TTileFolder();

    // Makes the temporary folder beside target (whose parent must exist).
    bool Open(const std::string& target, SaveFailure& failure);

    // Writes pixels as codec encodes them at path (relative, with "/" between
    // folders, which are made as needed). Safe from several threads at once.
    bool WriteImage(const std::string& path, const TPixmap& pixels, const TImageCodec& codec,
                    const TEncodeRequest& request, SaveFailure& failure);
    // Writes text as it is at path.
    bool WriteText(const std::string& path, const std::string& text, SaveFailure& failure);

    // Puts the folder in place of target (an old folder or file of that name
    // replaced); false with failure set when a rename is refused, the old set
    // then still in place.
    bool Commit(SaveFailure& failure);

    const std::string& TemporaryPath() const { return temporary_; }

  private:
    std::string FullPath(const std::string& path, SaveFailure& failure);
    // Opens path for writing, lets write fill it, closes it; false with
    // failure set when any step fails.
    bool WriteFile(const std::string& path, SaveFailure& failure,
                   const std::function<bool(TCStream&, SaveFailure&)>& write);

    std::string target_;
    std::string temporary_;
    std::string suffix_;
    bool committed_ = false;
};

// Whether name is a folder that holds anything, or a file (the tile set's
// target must be neither unless it may be replaced).
bool IsNonEmptyFolderOrFile(const std::string& name);
