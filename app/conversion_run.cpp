// The conversion run, step by step: open the window, load the cube cross, size
// the faces, create the panorama, read the clock, the pixel pass (Escape ends
// the program before any pixel), the conversion time, the save, the viewer.
// Without a display the same work runs headless and the time goes to stdout.
#include "app/conversion_run.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "app/pixel_pass.h"
#include "app/result_viewer.h"
#include "app/run_constants.h"
#include "app/run_messages.h"
#include "image/loader.h"
#include "image/png_writer.h"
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

// Loads the cross or ends the program with one line saying what is wrong with
// it; a source converted all the same gets a line for each thing it lacks.
PixmapRef LoadCrossOrStop() {
    LoadFailure failure;
    PixmapRef source = LoadPixmapFromUrl(kSourceFile, &failure);
    const std::string refusal = SourceRefusal(kSourceFile, source.get(), failure);
    if (!refusal.empty()) {
        RefuseSource(refusal);
    }
    for (const std::string& warning : SourceWarnings(kSourceFile, *source, failure)) {
        std::fprintf(stderr, "cube2latlon: %s\n", warning.c_str());
    }
    return source;
}

// Saves the panorama; on failure says why and returns false. A disk that fills
// up raises the stream error instead, which ends the program.
bool SavePanorama(const TPixmap& panorama) {
    errno = 0;
    if (SavePixmapAsPng(panorama, kOutputFile, kOutputCompression) != 0) {
        return true;
    }
    const int saved_errno = errno;
    std::fprintf(stderr, "cube2latlon: %s\n", SaveFailure(kOutputFile, saved_errno).c_str());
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
