// The conversion run, step by step: open the window, load the cube cross, size
// the faces, create the panorama, read the clock, the pixel pass (Escape ends
// the program before any pixel), the conversion time, the save, the viewer.
// Without a display the same work runs headless and the time goes to stdout.
#include "app/conversion_run.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/pixel_pass.h"
#include "app/result_viewer.h"
#include "app/run_constants.h"
#include "app/run_messages.h"
#include "image/loader.h"
#include "image/png_writer.h"
#include "image/save_failure.h"
#include "platform/platform.h"

namespace {

// Exit statuses of the failures a user can act on; 0 means latlon.png was written.
constexpr int kStatusBadSource = 1;
constexpr int kStatusSaveFailed = 2;

bool EscapePressed() { return TakeKeyHits(kEscapeKey) != 0; }

[[noreturn]] void RefuseSource(const std::string& reason) {
    std::fprintf(stderr, "cube2latlon: %s\n", reason.c_str());
    EndProgram(kStatusBadSource);
}

// The folder the relative file names are looked up in (the program's own,
// once start-up has made it current), or "" when the system cannot say.
std::string CurrentFolder() {
    char* folder = getcwd(nullptr, 0);
    if (folder == nullptr) {
        return "";
    }
    std::string name = folder;
    std::free(folder);
    return name;
}

// Loads the cross or ends the program with one line saying what is wrong with
// it. A cross that cannot be opened names the folder searched: someone whose
// cross sits in the folder they started from learns that is not where it is read.
PixmapRef LoadCrossOrStop() {
    LoadFailure failure;
    PixmapRef source = LoadPixmapFromUrl(kSourceFile, &failure);
    std::string refusal = SourceRefusal(kSourceFile, source.get(), failure);
    if (!refusal.empty()) {
        const std::string folder = CurrentFolder();
        if (failure.kind == LoadFailure::kCannotOpen && !folder.empty()) {
            refusal += "; looked in " + folder;
        }
        RefuseSource(refusal);
    }
    return source;
}

// Saves the panorama; on failure says why and returns false. A disk that fills
// up ends the program instead, as the platform's stream error nothing catches:
// "Error writing to stream" and status 255, the old file kept.
bool SavePanorama(const TPixmap& panorama) {
    SaveFailure failure;
    if (SavePixmapAsPng(panorama, kOutputFile, kOutputCompression, &failure) != 0) {
        return true;
    }
    if (failure.kind == SaveFailure::kWriteFailed) {
        ReportUncaughtError("Error writing to stream");
    }
    std::fprintf(stderr, "cube2latlon: %s\n", DescribeSaveFailure(kOutputFile, failure).c_str());
    return false;
}

}  // namespace

void RunConversion() {
    const bool windowed =
        OpenGraphics(kPanoramaWidth, kPanoramaHeight, kWindowDepth, kWindowHertz, kWindowFlags);
    if (!windowed) {
        std::fprintf(stderr, "cube2latlon: no display available; converting without a window\n");
    }
    PixmapRef source = LoadCrossOrStop();
    const int face_size = FaceSizeOf(*source);
    PixmapRef panorama = TPixmap::Create(kPanoramaWidth, kPanoramaHeight, PIXEL_RGB888, 4);

    const int32_t start = MillisecondClock();
    if (!RunPixelPass(*source, face_size, *panorama, windowed ? EscapePressed : nullptr)) {
        EndProgram(0);  // Escape: nothing is saved
    }
    const int32_t conversion_time = static_cast<int32_t>(static_cast<uint32_t>(MillisecondClock()) -
                                                         static_cast<uint32_t>(start));

    const bool saved = SavePanorama(*panorama);
    const int exit_status = saved ? 0 : kStatusSaveFailed;
    if (!windowed) {
        std::printf("%d\n", conversion_time);
        EndProgram(exit_status);
    }
    RunResultViewer(*panorama, conversion_time, exit_status);
}
