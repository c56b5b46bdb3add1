// convert_file: the cube2latlon library from the outside, on its public
// headers alone. Reads a cube map (its layout by its shape), converts it in
// memory into a bicubic panorama and writes it; then has the library do the
// same file to file, and turns that panorama back into six face files.
// Usage: convert_file CUBE_MAP OUTPUT_FOLDER [WIDTH]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cube2latlon/cube2latlon.h"

namespace c2l = cube2latlon;

namespace {

// Says what failed, in the library's words; true when nothing did.
bool Reported(const c2l::Status& status, const char* step) {
    if (status.Ok()) {
        return true;
    }
    std::fprintf(stderr, "convert_file: %s: %s (%s)\n", step, c2l::Describe(status).c_str(),
                 c2l::KindName(status.kind));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: convert_file CUBE_MAP OUTPUT_FOLDER [WIDTH]\n");
        return 2;
    }
    const std::string input = argv[1];
    const std::string folder = argv[2];

    c2l::ConvertOptions options;
    options.filter = c2l::Filter::kBicubic;  // the centred geometry, by default with a filter
    options.width = argc == 4 ? std::atoi(argv[3]) : 512;

    // 1. In memory: read, convert, write.
    c2l::Image cube_map;
    if (!Reported(c2l::ReadImage(input, cube_map), "read")) {
        return 1;
    }
    std::printf("%s: %d x %d, %d channels of %s\n", input.c_str(), cube_map.Width(),
                cube_map.Height(), cube_map.Channels(), c2l::SampleTypeName(cube_map.Samples()));
    c2l::Callbacks callbacks;
    callbacks.warning = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    int last_percent = -1;
    callbacks.progress = [&last_percent](const c2l::Progress& progress) {
        const int percent = static_cast<int>(progress.Fraction() * 100);
        if (percent / 25 != last_percent / 25) {
            std::printf("  %3d%% (%d of %d rows)\n", percent, progress.rows_done,
                        progress.rows_total);
        }
        last_percent = percent;
    };
    c2l::Output output;
    if (!Reported(c2l::Convert(cube_map, c2l::Projection::CubeMap(c2l::CubeMapLayout::kAuto),
                               c2l::Projection::Equirectangular(), options, output, callbacks),
                  "convert")) {
        return 1;
    }
    const std::string in_memory = folder + "/panorama-in-memory.png";
    if (!Reported(c2l::WriteImage(in_memory, output.image), "write")) {
        return 1;
    }
    std::printf("%s: %d x %d\n", in_memory.c_str(), output.image.Width(), output.image.Height());

    // 2. File to file: the same conversion, decoding, pass and encoding overlapped.
    c2l::ConvertFileOptions file_options;
    file_options.from = c2l::Projection::CubeMap(c2l::CubeMapLayout::kAuto);
    file_options.convert = options;
    const std::string from_file = folder + "/panorama.png";
    if (!Reported(c2l::ConvertFile(input, from_file, file_options), "convert file")) {
        return 1;
    }
    std::printf("%s written\n", from_file.c_str());

    // 3. And back: the panorama into six 16-bit face files.
    c2l::ConvertFileOptions back;
    back.from = c2l::Projection::Equirectangular();
    back.to = c2l::Projection::CubeMap(c2l::CubeMapLayout::kFaces);
    back.convert.filter = c2l::Filter::kLanczos3;
    back.convert.samples = c2l::SampleType::kU16;
    const std::string faces = folder + "/face-" + c2l::kFacePlaceholder + ".png";
    if (!Reported(c2l::ConvertFile(from_file, faces, back), "convert back")) {
        return 1;
    }
    std::printf("%s written (cube2latlon %s)\n", faces.c_str(), c2l::Version());
    return 0;
}
