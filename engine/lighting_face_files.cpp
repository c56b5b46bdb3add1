// Saves each level's faces as image files through the codec rows, a level's
// six as one set.
#include "engine/lighting_face_files.h"

#include <algorithm>

#include "engine/layout_source.h"
#include "engine/output_target.h"
#include "image/codec_registry.h"
#include "image/output_file.h"

namespace {

// Replaces every occurrence of the level placeholder with the level's index. For example, a
// pattern holding both placeholders at level 2 has only the level one filled, leaving the face
// placeholder for FaceFileName.
std::string WithLevel(const std::string& pattern, int level) {
    std::string name = pattern;
    const std::string number = std::to_string(level);
    for (size_t at = name.find(kLevelPlaceholder); at != std::string::npos;
         at = name.find(kLevelPlaceholder, at + number.size())) {
        name.replace(at, kLevelPlaceholder.size(), number);
    }
    return name;
}

// Copies one face of the level, row by row, into an RGBA float pixmap with kRowAlignment pitch.
// Each row is s texels of 4 floats starting at Texel(face, 0, v).
PixmapRef FaceImage(const TCubeMipLevel& level, int face) {
    const int s = level.face_size;
    PixmapRef pixels = TPixmap::Create(s, s, PIXEL_RGBA_FLOAT, kRowAlignment);
    for (int v = 0; v < s; ++v) {
        auto* row =
            reinterpret_cast<float*>(pixels->pixels + static_cast<size_t>(v) * pixels->pitch);
        std::copy(level.Texel(face, 0, v), level.Texel(face, 0, v) + 4 * s, row);
    }
    return pixels;
}

}  // namespace

bool NamesFaceFiles(const std::string& name) {
    return name.find(kFacePlaceholder) != std::string::npos;
}

// The codec is found from the pattern's file name and must hold floats. A chain of more than one
// level needs the level placeholder, or every level would name the same six files.
std::string FaceFilesMistake(const std::string& pattern, const std::string& name, int levels) {
    const TImageCodec* codec = FindEncoderForFileName(pattern);
    if (codec == nullptr || !codec->holds_floats) {
        return name + ": the faces of a lighting cube are written in a format of floats (" +
               ListWrittenTitles([](const TImageCodec& row) { return row.holds_floats; }) +
               "); OUTPUT names none";
    }
    if (levels > 1 && pattern.find(kLevelPlaceholder) == std::string::npos) {
        return name + ": the chain's " + std::to_string(levels) +
               " levels need {level} in OUTPUT beside {face}";
    }
    return "";
}

// Each level's six saves go into one TOutputFileSet that is committed only after all six succeed,
// so a level's files are replaced together. A failure returns at once, leaving earlier levels
// already committed.
Status SaveFaceFiles(const TCubeMipChain& chain, const std::string& pattern, FaceNaming naming) {
    OutputFormat format;
    format.codec = FindEncoderForFileName(pattern);
    format.depth = 32;
    for (size_t k = 0; k < chain.levels.size(); ++k) {
        const std::string level_pattern = WithLevel(pattern, static_cast<int>(k));
        TOutputFileSet set;
        SaveFailure failure;
        for (int face = 0; face < kCubeFaceCount; ++face) {
            OutputTarget target;
            target.file = FaceFileName(level_pattern, kCubeFaces[face], naming);
            target.name = target.file;
            target.set = &set;
            if (!SaveDeep(*FaceImage(chain.levels[k], face), format, target, failure)) {
                return {Status::kCannotWrite, target.name,
                        DescribeSaveFailure(target.name, failure)};
            }
        }
        std::string failed;
        // Commit names the file it failed on in failed, and the Status reports that file.
        if (!set.Commit(failure, failed)) {
            return {Status::kCannotWrite, failed, DescribeSaveFailure(failed, failure)};
        }
    }
    return {};
}
