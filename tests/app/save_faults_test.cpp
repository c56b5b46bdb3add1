// Faults while the real cube2latlon saves "latlon.png", run headless: a disk
// that fills up, a read-only folder, a protected or occupied target, and the
// process killed or interrupted at moments spread over the save. Whatever
// happens, "latlon.png" holds either its old bytes or the complete new file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/cross_fixtures.h"

namespace {

namespace fs = std::filesystem;

const std::map<std::string, std::string> kNoDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
const std::string kOldPanorama = "the bytes of an earlier panorama";
// The first line of stderr of every run without a display.
const std::string kNoDisplayNote =
    "cube2latlon: no display available (X11: The DISPLAY environment variable is missing); "
    "converting without a window\n";
constexpr int kFaceSize = 64;

// Names in folder that a save leaves behind when it is cut short.
std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".latlon.png.", 0) == 0) names.push_back(name);
    }
    return names;
}

// Which of the two files latlon.png holds, for messages that stay readable.
std::string WhichFile(const std::string& bytes, const std::string& complete) {
    if (bytes == kOldPanorama) return "the old file";
    if (bytes == complete) return "the complete new file";
    return std::to_string(bytes.size()) + " bytes that are neither file";
}

ChildResult RunToEnd(const std::string& program, const std::string& folder) {
    ChildProcess child({program}, folder, kNoDisplay);
    std::optional<ChildResult> result = child.Wait(120000);
    EXPECT_TRUE(result.has_value()) << "program did not finish";
    return result.value_or(ChildResult{});
}

// A small tmpfs mounted over a folder for the length of a test; needs root.
class SmallDisk {
  public:
    SmallDisk(const std::string& folder, size_t bytes) : folder_(folder) {
        fs::create_directories(folder);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    bool MakeReadOnly() {
        return mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

  private:
    std::string folder_;
    bool mounted_ = false;
};

size_t RoundUpToPages(size_t bytes) { return (bytes + 4095) / 4096 * 4096; }

class SaveFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        WritePng(*MakeTestCross(kFaceSize), folder_ / "cubemap1.png");
        program_ = InstallProgramCopy(folder_, C2L_PROGRAM_PATH);
    }

    // The program and its cross copied into folder, with an old latlon.png.
    std::string InstallInto(const std::string& folder) {
        const std::string program = folder + "/" + fs::path(program_).filename().string();
        fs::copy_file(program_, program);
        fs::copy_file(folder_ / "cubemap1.png", folder + "/cubemap1.png");
        WriteFile(folder + "/latlon.png", kOldPanorama);
        return program;
    }

    // The complete panorama this cross gives, from an undisturbed run.
    const std::string& CompletePanorama() {
        if (complete_.empty()) {
            ScratchDir clean;
            const std::string program = InstallInto(clean.Path());
            EXPECT_EQ(RunToEnd(program, clean.Path()).status, 0);
            complete_ = ReadText(clean / "latlon.png");
        }
        return complete_;
    }

    ScratchDir folder_;
    std::string program_;
    std::string complete_;
};

TEST_F(SaveFaults, FullDiskEndsWithTheWriteErrorAndKeepsTheOldFile) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
    const std::string disk = folder_ / "disk";
    // Room for the program, its cross and the old file, far from room for the
    // 6 MB panorama.
    const size_t needed = fs::file_size(program_) + fs::file_size(folder_ / "cubemap1.png");
    SmallDisk small(disk, RoundUpToPages(needed) + (1 << 20));
    if (!small.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string program = InstallInto(disk);

    const ChildResult result = RunToEnd(program, disk);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 255);
    // The stream's own error text, as the uncaught error it is, and nothing else.
    EXPECT_EQ(result.err, kNoDisplayNote + "Error writing to stream\n");
    EXPECT_EQ(WhichFile(ReadText(disk + "/latlon.png"), ""), "the old file");
    EXPECT_EQ(Temporaries(disk), std::vector<std::string>{});
}

TEST_F(SaveFaults, ReadOnlyFolderFailsTheSaveAndKeepsTheOldFile) {
    const std::string disk = folder_ / "disk";
    std::optional<SmallDisk> small;
    if (geteuid() == 0) {
        // Permission bits do not stop root: a read-only mount does.
        small.emplace(disk, 64 << 20);
        if (!small->Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    } else {
        fs::create_directories(disk);
    }
    const std::string program = InstallInto(disk);
    if (small) {
        ASSERT_TRUE(small->MakeReadOnly());
    } else {
        chmod(disk.c_str(), 0555);
    }

    const ChildResult result = RunToEnd(program, disk);
    if (!small) chmod(disk.c_str(), 0755);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 2);
    // One line after the note, whatever words the system has for the refusal.
    ASSERT_EQ(result.err.substr(0, kNoDisplayNote.size()), kNoDisplayNote) << result.err;
    EXPECT_THAT(
        result.err.substr(kNoDisplayNote.size()),
        testing::MatchesRegex("cube2latlon: could not write latlon\\.png \\([A-Za-z -]+\\)\n"));
    EXPECT_EQ(WhichFile(ReadText(disk + "/latlon.png"), ""), "the old file");
    EXPECT_EQ(Temporaries(disk), std::vector<std::string>{});
}

// Targets the save must leave alone: a file its owner may not write (a plain
// open for writing by the owner would fail; root is held to the same rule) and
// a directory in the way.
TEST_F(SaveFaults, ProtectedOrOccupiedTargetStaysAsItWas) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;  // creates the target at the path
        std::function<void(const std::string&)> check;
        const char* message;
    } const cases[] = {
        {"read-only for everyone (0444)",
         [](const std::string& p) { WriteFile(p, kOldPanorama), chmod(p.c_str(), 0444); },
         [](const std::string& p) { EXPECT_EQ(WhichFile(ReadText(p), ""), "the old file"); },
         "could not write latlon.png (Permission denied)"},
        {"read-only for its owner, writable for the group (0464)",
         [](const std::string& p) { WriteFile(p, kOldPanorama), chmod(p.c_str(), 0464); },
         [](const std::string& p) { EXPECT_EQ(WhichFile(ReadText(p), ""), "the old file"); },
         "could not write latlon.png (Permission denied)"},
        {"a directory",
         [](const std::string& p) {
             fs::create_directory(p);
             WriteFile(p + "/inside", kOldPanorama);
         },
         [](const std::string& p) {
             EXPECT_TRUE(fs::is_directory(p));
             EXPECT_EQ(ReadText(p + "/inside"), kOldPanorama);
         },
         "could not write latlon.png (Is a directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = folder_ / "latlon.png";
        fs::remove_all(target);
        c.make(target);
        struct stat before {};
        stat(target.c_str(), &before);

        const ChildResult result = RunToEnd(program_, folder_.Path());
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, kNoDisplayNote + "cube2latlon: " + c.message + "\n");
        c.check(target);
        struct stat after {};
        stat(target.c_str(), &after);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(Temporaries(folder_.Path()), std::vector<std::string>{});
        chmod(target.c_str(), 0755);
    }
}

// Watches folder for the save's temporary to appear.
class TemporaryWatch {
  public:
    explicit TemporaryWatch(const std::string& folder)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        inotify_add_watch(fd_, folder.c_str(), IN_CREATE);
    }
    ~TemporaryWatch() { close(fd_); }
    // True once a ".latlon.png.*" file has been created, within timeout_ms.
    bool WaitForTemporary(int timeout_ms) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        alignas(inotify_event) char buffer[4096];
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd ready{fd_, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0) continue;
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::string(event->name).rfind(".latlon.png.", 0) == 0) {
                    return true;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return false;
    }

  private:
    int fd_;
};

// Starts a run and returns once its save has created the temporary, with the
// time that took; nullopt (and the run ended) when no temporary appeared.
struct SaveInProgress {
    std::unique_ptr<ChildProcess> child;
    std::chrono::steady_clock::time_point started;
};

std::optional<SaveInProgress> StartUntilSaving(const std::string& program,
                                               const std::string& folder) {
    TemporaryWatch watch(folder);
    auto child =
        std::make_unique<ChildProcess>(std::vector<std::string>{program}, folder, kNoDisplay);
    if (!watch.WaitForTemporary(60000)) return std::nullopt;
    return SaveInProgress{std::move(child), std::chrono::steady_clock::now()};
}

TEST_F(SaveFaults, KilledAnywhereInTheSaveLeavesTheOldOrTheCompleteFile) {
    const std::string& complete = CompletePanorama();
    ASSERT_GT(complete.size(), 6u << 20);

    // How long a save lasts here, from its temporary to the program's end.
    auto calibration = StartUntilSaving(program_, folder_.Path());
    ASSERT_TRUE(calibration);
    ASSERT_TRUE(calibration->child->Wait(60000));
    const auto window = std::chrono::steady_clock::now() - calibration->started;
    ASSERT_EQ(WhichFile(ReadText(folder_ / "latlon.png"), complete), "the complete new file");

    // Moments spread evenly from the temporary's creation to half a save past the
    // calibrated end (a loaded machine may save more slowly than it calibrated).
    constexpr int kRuns = 30;
    constexpr int kRunsPerSave = 20;
    int old_kept = 0, replaced = 0, temporaries_left = 0, inside = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        WriteFile(folder_ / "latlon.png", kOldPanorama);
        auto save = StartUntilSaving(program_, folder_.Path());
        ASSERT_TRUE(save);
        std::this_thread::sleep_until(save->started + window * run / kRunsPerSave);
        save->child->Signal(SIGKILL);
        std::optional<ChildResult> result = save->child->Wait(10000);
        ASSERT_TRUE(result);

        const std::string now = ReadText(folder_ / "latlon.png");
        EXPECT_TRUE(now == kOldPanorama || now == complete)
            << "latlon.png holds " << WhichFile(now, complete);
        old_kept += now == kOldPanorama;
        replaced += now == complete;
        // A kill leaves no chance to remove the temporary: one left behind shows the kill
        // fell inside the save, after the temporary was made and before it was renamed.
        const std::vector<std::string> left = Temporaries(folder_.Path());
        inside += run > 0 && !left.empty() && now == kOldPanorama;
        for (const std::string& name : left) {
            ++temporaries_left;
            fs::remove(folder_ / name);
        }
    }
    // Both outcomes occurred, and kills fell inside the save, not only at its first moment.
    EXPECT_GT(old_kept, 0);
    EXPECT_GT(replaced, 0) << "no kill came after the save had replaced the file";
    EXPECT_GT(inside, 0) << "no delayed kill fell inside the save";
    RecordProperty("old_kept", old_kept);
    RecordProperty("replaced", replaced);
    RecordProperty("temporaries_left", temporaries_left);
    std::printf(
        "SIGKILL during the save: %d runs kept the old file, %d had replaced it, %d "
        "left a temporary, %d delayed kills fell inside the save\n",
        old_kept, replaced, temporaries_left, inside);
}

// The signals the program handles, each sent the moment the save's temporary
// appears (the harshest moment: the file exists, the save has only just begun):
// the temporary goes, a fault is reported by its name, and the process ends by
// the signal itself.
TEST_F(SaveFaults, HandledSignalDuringTheSaveRemovesTheTemporary) {
    const std::string& complete = CompletePanorama();
    struct Case {
        int signal_number;
        const char* report;  // nullptr: a termination signal, which reports nothing
    } const cases[] = {
        {SIGINT, nullptr},
        {SIGTERM, nullptr},
        {SIGHUP, nullptr},
        {SIGSEGV, "SIGSEGV (sent by a process)"},
        {SIGFPE, "SIGFPE (sent by a process)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.signal_number));
        int caught_mid_save = 0;
        for (int attempt = 0; attempt < 4; ++attempt) {
            WriteFile(folder_ / "latlon.png", kOldPanorama);
            auto save = StartUntilSaving(program_, folder_.Path());
            ASSERT_TRUE(save);
            const bool temporary_there = !Temporaries(folder_.Path()).empty();
            save->child->Signal(c.signal_number);
            std::optional<ChildResult> result = save->child->Wait(10000);
            ASSERT_TRUE(result);
            const std::string now = ReadText(folder_ / "latlon.png");
            EXPECT_TRUE(now == kOldPanorama || now == complete)
                << "latlon.png holds " << WhichFile(now, complete);
            EXPECT_EQ(Temporaries(folder_.Path()), std::vector<std::string>{});
            if (!result->exited) {
                // Ended by the signal itself, as a shell reports it.
                EXPECT_EQ(result->status, c.signal_number);
                if (c.report != nullptr) {
                    EXPECT_NE(result->err.find(std::string("cube2latlon: fatal signal ") +
                                               c.report + "\n"),
                              std::string::npos)
                        << result->err;
                }
                caught_mid_save += temporary_there && now == kOldPanorama;
            }
        }
        EXPECT_GT(caught_mid_save, 0) << "no signal arrived while the save ran";
    }
}

}  // namespace
