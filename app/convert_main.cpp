// cube2latlon-convert: converts one cube cross into a panorama of any even
// width from the command line, with the same loader, pixel pass and writer as
// cube2latlon, and no window. Standard input and output stand in for "-".
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "app/convert_options.h"
#include "app/pixel_pass.h"
#include "app/run_messages.h"
#include "app/save_interrupt.h"
#include "app/standard_streams.h"
#include "image/error.h"
#include "image/loader.h"
#include "image/png_writer.h"

namespace {

void SayError(const std::string& line) {
    std::fprintf(stderr, "cube2latlon-convert: %s\n", line.c_str());
}

bool IsStandardStream(const std::string& name) { return name == kStandardStreamName; }

// The name a message uses for INPUT or OUTPUT.
std::string DisplayName(const std::string& name, const char* stream_name) {
    return IsStandardStream(name) ? stream_name : name;
}

PixmapRef LoadSource(const std::string& input, LoadFailure& failure) {
    return IsStandardStream(input) ? LoadPixmapFromStandardInput(failure)
                                   : LoadPixmapFromUrl(input, &failure);
}

// Writes the finished panorama; on failure says why and returns false. A file
// is replaced only by a complete new one, so a failure leaves it as it was.
bool SavePanorama(const TPixmap& panorama, const ConvertOptions& options) {
    int saved_errno = 0;
    bool saved = false;
    if (IsStandardStream(options.output)) {
        saved = SavePixmapAsPngToStandardOutput(panorama, options.compression, saved_errno);
    } else {
        errno = 0;
        try {
            saved = SavePixmapAsPng(panorama, options.output, options.compression) != 0;
        } catch (const TStreamError&) {
            saved = false;  // the file system took no more bytes; the temporary is gone
        }
        saved_errno = errno;
    }
    if (!saved) {
        SayError(SaveFailure(DisplayName(options.output, "standard output"), saved_errno));
    }
    return saved;
}

// Load, check, create the panorama, the timed pixel pass, the save.
int Convert(const ConvertOptions& options) {
    LoadFailure failure;
    PixmapRef source = LoadSource(options.input, failure);
    const std::string name = DisplayName(options.input, "standard input");
    const std::string refusal = SourceRefusal(name, source.get(), failure);
    if (!refusal.empty()) {
        SayError(refusal);
        return kStatusBadInput;
    }
    for (const std::string& warning : SourceWarnings(name, *source, failure)) {
        SayError(warning);
    }
    const int face_size = FaceSizeOf(*source);
    PixmapRef panorama = TPixmap::Create(options.width, options.width / 2, PIXEL_RGB888, 4);

    const auto start = std::chrono::steady_clock::now();
    RunPixelPass(*source, face_size, *panorama, nullptr);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);

    if (!SavePanorama(*panorama, options)) {
        return kStatusCannotWrite;
    }
    if (options.print_time) {
        std::fprintf(stderr, "conversion time: %lld ms\n", static_cast<long long>(elapsed.count()));
    }
    return kStatusConverted;
}

}  // namespace

int main(int argc, char** argv) {
    const ConvertOptions options = ParseConvertOptions(argc - 1, argv + 1);
    switch (options.action) {
        case ConvertOptions::kHelp:
            std::fputs(HelpText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? kStatusConverted : kStatusCannotWrite;
        case ConvertOptions::kVersion:
            std::fputs(VersionText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? kStatusConverted : kStatusCannotWrite;
        case ConvertOptions::kUsageError:
            SayError(options.error);
            std::fprintf(stderr, "%s\n", UsageLine().c_str());
            return kStatusUsage;
        case ConvertOptions::kConvert:
            break;
    }
    InstallSaveInterruptCleanup();
    InstallPixmapLoaders();
    try {
        return Convert(options);
    } catch (const std::exception& error) {
        // Not a bad file nor an unwritable output: memory for the panorama, say.
        SayError(error.what());
        return kStatusInternal;
    }
}
