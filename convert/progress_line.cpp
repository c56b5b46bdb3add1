// A ticker thread redraws the line from shared counters every 100 ms once a
// second has passed; a mutex keeps its drawing and message lines apart.
#include "convert/progress_line.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "convert/terminal.h"

namespace {

// How long work runs before its progress is worth showing, and how often the
// line is redrawn.
constexpr std::chrono::milliseconds kQuietTime{1000};
constexpr std::chrono::milliseconds kRedrawPeriod{100};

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
    std::string file;
    int rows_total = 0;
    const std::atomic<int>* rows_done = nullptr;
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

// The text of the line now, with the lock held.
std::string LineText(const ProgressState& state) {
    std::string text = "cube2latlon-convert: ";
    if (state.files_total > 1) {
        return text + std::to_string(state.files_done.load()) + " of " +
               std::to_string(state.files_total) + " files";
    }
    if (state.file.empty()) {
        return text + "working";
    }
    int percent = 100;
    if (state.rows_done != nullptr && state.rows_total > 0) {
        percent = static_cast<int>(100LL * state.rows_done->load() / state.rows_total);
    }
    return text + state.file + " " + std::to_string(percent) + "%";
}

void Tick(ProgressState& state) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> held(state.lock);
    while (!state.stopping) {
        state.wake.wait_for(held, kRedrawPeriod);
        if (state.stopping || std::chrono::steady_clock::now() - start < kQuietTime) {
            continue;
        }
        const std::string text = LineText(state);
        if (TerminalErasesLines()) {
            std::fprintf(stderr, "\r%s\033[K", text.c_str());
        } else {
            // Spaces over what is left of a longer line before.
            const size_t pad =
                state.drawn_length > text.size() ? state.drawn_length - text.size() : 0;
            std::fprintf(stderr, "\r%s%s", text.c_str(), std::string(pad, ' ').c_str());
            state.drawn_length = std::max(state.drawn_length, text.size());
        }
        std::fflush(stderr);
        state.drawn = true;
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

void ProgressPassStarted(const std::string& file, int rows_total,
                         const std::atomic<int>* rows_done) {
    ProgressState& state = State();
    std::lock_guard<std::mutex> held(state.lock);
    state.file = file;
    state.rows_total = rows_total;
    state.rows_done = rows_done;
}

void ProgressPassEnded() {
    ProgressState& state = State();
    std::lock_guard<std::mutex> held(state.lock);
    state.rows_done = nullptr;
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
