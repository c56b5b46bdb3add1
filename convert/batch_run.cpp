// Workers take the next INPUT from a shared counter; the statuses are gathered
// per INPUT and folded into one at the end.
#include "convert/batch_run.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <system_error>
#include <thread>

#include "base/exit_status.h"
#include "convert/convert_checks.h"
#include "convert/progress_line.h"
#include "engine/parallel_pass.h"
#include "image/codec_registry.h"

// The codec must list at least one extension. The first one is taken and a dot is put in front of
// it, so an entry "exr" gives ".exr".
std::string BatchExtension(const TImageCodec& format) {
    // The first extension the format's codec claims.
    std::string extension(1, '.');
    extension.append(format.extensions.front());
    return extension;
}

std::string BatchOutputName(const std::string& out_dir, const std::string& input,
                            const std::string& extension) {
    // Folders end at the last '/'. The last extension is dropped unless its dot opens the name:
    // "shots/sky.cube.png" into "out" with ".exr" gives "out/sky.cube.exr", while ".env" keeps its
    // dot and gives "out/.env.exr".
    const size_t slash = input.find_last_of('/');
    std::string stem = slash == std::string::npos ? input : input.substr(slash + 1);
    const size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        stem.resize(dot);
    }
    const bool has_slash = !out_dir.empty() && out_dir.back() == '/';
    return out_dir + (has_slash ? "" : "/") + stem + extension;
}

std::string BatchRefusal(const std::vector<std::string>& inputs, const std::string& out_dir,
                         const std::string& extension) {
    std::map<std::string, const std::string*> writers;  // output name -> its INPUT
    for (const std::string& input : inputs) {
        const std::string output = BatchOutputName(out_dir, input, extension);
        // Keyed by output name, so "a.png" and "a.jpg" in one batch meet here as the same DIR/a
        // plus extension, and the refusal names the earlier INPUT with the later one.
        const auto [earlier, fresh] = writers.emplace(output, &input);
        if (!fresh) {
            return "\"" + *earlier->second + "\" and \"" + input +
                   "\" would both be written to \"" + output + "\"";
        }
        // Each output is held against every INPUT, not only its own, so an output that would
        // overwrite another INPUT is refused too. The first refusal in INPUT order is the one
        // returned.
        for (const std::string& other : inputs) {
            const std::string same_file = SameFileRefusal(other, output);
            if (!same_file.empty()) {
                return same_file;
            }
        }
    }
    return "";
}

int RunBatch(const ConvertOptions& options, ConvertOneFile convert) {
    const std::vector<std::string>& inputs = options.inputs;
    const int files = static_cast<int>(inputs.size());
    const int jobs = options.jobs > 0 ? options.jobs : UsableCores();
    // For example, 8 jobs over 3 files give 3 workers, and each file is converted with 8 / 3 = 2
    // threads.
    const int workers = std::max(1, std::min(jobs, files));
    std::vector<int> statuses(inputs.size(), kStatusConverted);
    std::atomic<int> next{0};
    StartProgressLine(files);
    auto work = [&] {
        // fetch_add gives every index to exactly one worker, so each statuses slot has one writer
        // and needs no lock. The joins below order those writes before the final read.
        for (int index; (index = next.fetch_add(1)) < files;) {
            ConvertOptions file_options = options;
            // inputs stays: it tells the conversion it is part of a batch.
            file_options.out_dir.clear();
            file_options.input = inputs[index];
            file_options.output =
                BatchOutputName(options.out_dir, inputs[index], BatchExtension(*options.format));
            file_options.jobs = std::max(1, jobs / workers);
            try {
                statuses[index] = convert(file_options);
            } catch (const std::exception& error) {
                SayProgressAwareLine("cube2latlon-convert: " + inputs[index] + ": " + error.what());
                statuses[index] = kStatusInternal;
            }
            ProgressFileFinished();
        }
    };
    std::vector<std::thread> helpers;
    // Helpers start at 1 because the calling thread is also a worker. If a thread cannot start,
    // the workers already running still take every remaining file.
    for (int i = 1; i < workers; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer workers, the same files
        }
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    StopProgressLine();
    // The highest status is the worst failure, or kStatusConverted when every file was converted.
    return *std::max_element(statuses.begin(), statuses.end());
}
