// The conversion run, step by step: open the window, load the cube cross, size
// the faces, create the panorama, read the clock, the pixel pass (Escape ends
// the program before any pixel), the conversion time, the save, the viewer.
// Without a display the same work runs headless and the time goes to stdout.
#include "app/conversion_run.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/result_viewer.h"
#include "app/run_constants.h"
#include "base/clock.h"
#include "base/exit_status.h"
#include "base/process.h"
#include "engine/pixel_pass.h"
#include "engine/run_messages.h"
#include "image/loader.h"
#include "image/png_writer.h"
#include "image/save_failure.h"
#include "platform/platform.h"

namespace {

bool EscapePressed() { return TakeKeyHits(kEscapeKey) != 0; }

[[noreturn]] void RefuseSource(const std::string& reason) {
    std::fprintf(stderr, "cube2latlon: %s\n", reason.c_str());
    EndProgram(kStatusBadInput);
}

// The folder the relative file names are looked up in (the program's own,
// once start-up has made it current), or "" when the system cannot say.
std::string CurrentFolder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? "" : folder.string();
}

// Loads the cross or ends the program with one line saying what is wrong with
// it. A cross that cannot be opened names the folder searched: someone whose
// cross sits in the folder they started from learns that is not where it is read.
// A source converted all the same gets a line for each thing it lacks.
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
    for (const std::string& warning : SourceWarnings(kSourceFile, *source, failure)) {
        std::fprintf(stderr, "cube2latlon: %s\n", warning.c_str());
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

// The window system's own sentence tells a missing X server from a missing
// OpenGL.
void SayNoDisplay() {
    const std::string reason = GraphicsFailure();
    std::fprintf(stderr, "cube2latlon: no display available%s; converting without a window\n",
                 reason.empty() ? "" : (" (" + reason + ")").c_str());
}

}  // namespace

void RunConversion() {
    const bool windowed =
        OpenGraphics(kPanoramaWidth, kPanoramaHeight, kWindowDepth, kWindowHertz, kWindowFlags);
    if (!windowed) {
        SayNoDisplay();
    }
    PixmapRef source = LoadCrossOrStop();
    const int face_size = FaceSizeOf(*source);
    PixmapRef panorama =
        TPixmap::Create(kPanoramaWidth, kPanoramaHeight, PIXEL_RGB888, kRowAlignment);

    const int32_t start = MillisecondClock();
    if (!RunExactPass(FacesOfCross(*source, face_size), *panorama,
                      windowed ? EscapePressed : nullptr)) {
        EndProgram(kStatusConverted);  // Escape: nothing is saved
    }
    const int32_t conversion_time = WrappingDifference(MillisecondClock(), start);

    const bool saved = SavePanorama(*panorama);
    const int exit_status = saved ? kStatusConverted : kStatusCannotWrite;
    if (!windowed) {
        std::printf("%d\n", conversion_time);
        EndProgram(exit_status);
    }
    RunResultViewer(*panorama, conversion_time, exit_status);
}
