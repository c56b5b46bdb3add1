// A ticker thread redraws the line from the jobs' progress counters every
// 100 ms once a second has passed; a mutex keeps its drawing and message lines
// apart.
#include "convert/progress_line.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "convert/terminal.h"

namespace {

// How long work runs before its progress is worth showing, and how often the
// line is redrawn. C2L_PROGRESS_AFTER_MS (milliseconds, at most 1000) shortens
// the wait and redraws every 10 ms, so a test sees every phase of a short job.
constexpr std::chrono::milliseconds kQuietTime{1000};
constexpr std::chrono::milliseconds kRedrawPeriod{100};

struct Pace {
    std::chrono::milliseconds quiet = kQuietTime;
    std::chrono::milliseconds redraw = kRedrawPeriod;
};

Pace PaceAsked() {
    const char* after = std::getenv("C2L_PROGRESS_AFTER_MS");
    if (after != nullptr && *after >= '0' && *after <= '9') {
        return {std::chrono::milliseconds(std::min(std::atol(after), 1000L)),
                std::chrono::milliseconds(10)};
    }
    return {};
}

struct ShownJob {
    std::string file;
    const JobProgress* progress;
};

struct ProgressState {
    std::mutex lock;
    std::condition_variable wake;
    std::thread ticker;
    bool running = false;
    bool stopping = false;
    bool drawn = false;
    size_t drawn_length = 0;  // of the line on screen, for consoles that erase by overwriting
    int files_total = 0;
    std::atomic<int> files_done{0};
    std::vector<ShownJob> jobs;  // begun and not ended, the latest last
};

ProgressState& State() {
    static ProgressState state;
    return state;
}

void Wipe(ProgressState& state) {
    if (state.drawn) {
        if (TerminalErasesLines()) {
            std::fputs("\r\033[K", stderr);
        } else {
            std::fprintf(stderr, "\r%s\r", std::string(state.drawn_length, ' ').c_str());
        }
        std::fflush(stderr);
        state.drawn = false;
    }
}

const char* PhaseWord(JobPhase phase) {
    switch (phase) {
        case JobPhase::kLoad:
            return "loading";
        case JobPhase::kPass:
            return "converting";
        case JobPhase::kSave:
            break;
    }
    return "saving";
}

// The text of the line now, with the lock held.
std::string LineText(const ProgressState& state) {
    std::string text("cube2latlon-convert: ");
    if (state.files_total > 1) {
        text.append(std::to_string(state.files_done.load()));
        text.append(" of ");
        text.append(std::to_string(state.files_total));
        text.append(" files");
        if (state.jobs.empty()) {
            return text;
        }
        text.append(", ");
    }
    if (state.jobs.empty()) {
        text.append("working");
        return text;
    }
    const ShownJob& job = state.jobs.back();
    text.append(job.file);
    text.push_back(' ');
    text.append(PhaseWord(job.progress->phase.load()));
    if (job.progress->Counted()) {
        text.push_back(' ');
        text.append(std::to_string(job.progress->Percent()));
        text.push_back('%');
    }
    return text;
}

// Draws the line now, with the lock held.
void Draw(ProgressState& state) {
    const std::string text = LineText(state);
    if (TerminalErasesLines()) {
        std::fprintf(stderr, "\r%s\033[K", text.c_str());
    } else {
        // Spaces over what is left of a longer line before.
        const size_t pad = state.drawn_length > text.size() ? state.drawn_length - text.size() : 0;
        std::fprintf(stderr, "\r%s%s", text.c_str(), std::string(pad, ' ').c_str());
        state.drawn_length = std::max(state.drawn_length, text.size());
    }
    std::fflush(stderr);
    state.drawn = true;
}

void Tick(ProgressState& state) {
    const auto start = std::chrono::steady_clock::now();
    const Pace pace = PaceAsked();
    std::unique_lock<std::mutex> held(state.lock);
    while (!state.stopping) {
        if (std::chrono::steady_clock::now() - start >= pace.quiet) {
            Draw(state);
        }
        state.wake.wait_for(held, pace.redraw);
    }
    Wipe(state);
}

}  // namespace

void StartProgressLine(int files_total) {
    ProgressState& state = State();
    if (state.running || !StandardErrorIsTerminal()) {
        return;
    }
    state.files_total = files_total;
    state.stopping = false;
    try {
        state.ticker = std::thread(Tick, std::ref(state));
        state.running = true;
    } catch (const std::system_error&) {
        // No thread for it: the work goes on without a progress line.
    }
}

void ProgressJobStarted(const std::string& file, const JobProgress* progress) {
    ProgressState& state = State();
    std::lock_guard<std::mutex> held(state.lock);
    state.jobs.push_back({file, progress});
}

void ProgressJobEnded(const JobProgress* progress) {
    ProgressState& state = State();
    std::lock_guard<std::mutex> held(state.lock);
    std::erase_if(state.jobs, [progress](const ShownJob& job) { return job.progress == progress; });
}

void ProgressFileFinished() { State().files_done.fetch_add(1); }

void StopProgressLine() {
    ProgressState& state = State();
    if (!state.running) {
        return;
    }
    {
        std::lock_guard<std::mutex> held(state.lock);
        state.stopping = true;
    }
    state.wake.notify_all();
    state.ticker.join();
    state.running = false;
}

void SayProgressAwareLine(const std::string& line) {
    ProgressState& state = State();
    std::lock_guard<std::mutex> held(state.lock);
    Wipe(state);
    std::fprintf(stderr, "%s\n", line.c_str());
}
