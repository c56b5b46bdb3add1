// SavePixmapAsPng: encodes a pixmap as an 8-bit PNG with libpng into a
// temporary beside the target, syncs it and renames it over the target, so an
// interrupted or failed save never leaves a partial file under the target name.
// SavePixmapAsPngToStream is the encoder alone, onto a stream of the caller's.
// libpng reports errors by longjmp, so the frames that call it hold only plain
// C data; the temporary, the stream and the row table live in the caller.
#include "image/png_writer.h"

#include <fcntl.h>
#include <limits.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "image/stream.h"

namespace {

// The temporary of the save in progress, kept where a signal handler can read
// it without allocating: the path is complete whenever the flag is set.
char pending_path[PATH_MAX];
volatile sig_atomic_t pending = 0;

// Owns the temporary for the length of one save: removes it unless it was
// renamed into place.
class PendingTemporary {
public:
    // Creates "<dir>/.<name>.XXXXXX" beside target; -1 when it cannot be made.
    int Create(const std::string& target) {
        const size_t slash = target.rfind('/');
        const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
        const std::string path =
            target.substr(0, name_start) + "." + target.substr(name_start) + ".XXXXXX";
        if (path.size() >= sizeof pending_path) {
            errno = ENAMETOOLONG;
            return -1;
        }
        std::memcpy(pending_path, path.c_str(), path.size() + 1);
        // A fatal signal delivered as the create returns would find the file
        // made but not yet noted. Every signal is held back until it is noted,
        // so the handler of one that arrived meanwhile removes the file.
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous);
        const int fd = mkostemp(pending_path, O_CLOEXEC);
        if (fd >= 0) {
            std::atomic_signal_fence(std::memory_order_seq_cst);
            pending = 1;
        }
        const int create_errno = errno;
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        errno = create_errno;
        return fd;
    }
    const char* Path() const { return pending_path; }
    void Committed() { pending = 0; }
    ~PendingTemporary() {
        if (pending) {
            unlink(pending_path);
            pending = 0;
        }
    }
};

// Everything the libpng callbacks touch: plain data only.
struct PngSave {
    TStream* stream;
    png_structp png;
    png_infop info;
    bool write_failed;  // the file system did not take every byte
};

void WriteData(png_structp png, png_bytep data, size_t length) {
    auto* save = static_cast<PngSave*>(png_get_io_ptr(png));
    if (save->stream->Write(data, length) != length) {
        save->write_failed = true;
        png_error(png, "write failed");
    }
}

void FlushData(png_structp png) {
    auto* save = static_cast<PngSave*>(png_get_io_ptr(png));
    if (!save->stream->Flush()) {
        save->write_failed = true;
        png_error(png, "write failed");
    }
}

// Errors end the encode (the caller returns 0 or raises); warnings are dropped.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void OnWarning(png_structp, png_const_charp) {}

struct Layout {
    png_uint_32 width;
    png_uint_32 height;
    int colour_type;
    bool swap_red_blue;
    int level;
};

// The whole file in one call: signature, IHDR, IDAT, IEND. False when libpng
// stopped with an error.
bool WritePngFile(PngSave* save, const Layout* layout, png_bytepp rows) {
    png_structp png = save->png;
    png_infop info = save->info;
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_write_fn(png, save, WriteData, FlushData);
    png_set_compression_level(png, layout->level);
    png_set_IHDR(png, info, layout->width, layout->height, 8, layout->colour_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, layout->swap_red_blue ? PNG_TRANSFORM_BGR : PNG_TRANSFORM_IDENTITY,
                  nullptr);
    return true;
}

struct WriteStructRelease {
    PngSave* save;
    ~WriteStructRelease() { png_destroy_write_struct(&save->png, &save->info); }
};

// A symbolic link is written through, as an open of the name would: the file
// it names is the one replaced.
std::string ResolveTarget(const std::string& name) {
    struct stat link;
    if (lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = realpath(name.c_str(), nullptr)) {
            std::string resolved = real;
            std::free(real);
            return resolved;
        }
    }
    return name;
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// fsync reports EINVAL or ENOSYS where the file system has nothing to sync;
// anything else means the bytes may not be on disk.
bool SyncFile(int fd) { return fsync(fd) == 0 || errno == EINVAL || errno == ENOSYS; }

void SyncDirectory(const std::string& directory) {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

[[noreturn]] void RaiseWriteError() { throw TStreamError("Error writing to stream"); }

}  // namespace

int SavePixmapAsPngToStream(const TPixmap& pixmap, TStream& stream, int compression) {
    Layout layout{static_cast<png_uint_32>(pixmap.width), static_cast<png_uint_32>(pixmap.height),
                  PNG_COLOR_TYPE_RGB_ALPHA, false, std::min(std::max(compression, 0), 9)};
    PixmapRef converted;
    const TPixmap* source = &pixmap;
    switch (pixmap.format) {
        case PIXEL_GREY8:
            layout.colour_type = PNG_COLOR_TYPE_GRAY;
            break;
        case PIXEL_RGB888:
            layout.colour_type = PNG_COLOR_TYPE_RGB;
            break;
        case PIXEL_BGR888:
            layout.colour_type = PNG_COLOR_TYPE_RGB;
            layout.swap_red_blue = true;
            break;
        case PIXEL_RGBA8888:
            break;
        case PIXEL_BGRA8888:
            layout.swap_red_blue = true;
            break;
        default:
            // Alpha-only and unknown formats go out as an RGBA copy.
            converted = TPixmap::Create(pixmap.width, pixmap.height, PIXEL_RGBA8888, kRowAlignment);
            for (int y = 0; y < pixmap.height; ++y) {
                for (int x = 0; x < pixmap.width; ++x) {
                    WritePixel(*converted, x, y, ReadPixel(pixmap, x, y));
                }
            }
            source = converted.get();
            break;
    }
    // libpng reads the rows in place, never writing to them.
    std::vector<png_bytep> rows(static_cast<size_t>(std::max(pixmap.height, 0)));
    for (size_t y = 0; y < rows.size(); ++y) {
        rows[y] = PixelPtr(*source, 0, static_cast<int>(y));
    }

    PngSave save{};
    save.stream = &stream;
    save.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &save, OnError, OnWarning);
    if (save.png != nullptr) {
        save.info = png_create_info_struct(save.png);
    }
    bool written = false;
    {
        WriteStructRelease release{&save};
        if (save.info == nullptr) {
            return 0;
        }
        written = WritePngFile(&save, &layout, rows.data());
    }
    if (save.write_failed) {
        RaiseWriteError();
    }
    return written ? 1 : 0;
}

int SavePixmapAsPng(const TPixmap& pixmap, const std::string& url, int compression) {
    // An existing target that we may not write, or that is not a plain file,
    // stays as it is: the save fails as an open for writing by the file's owner
    // would. A target whose owner has no write permission counts as protected
    // even for root, whom permission bits do not stop.
    const std::string target = ResolveTarget(FileNameFromUrl(url));
    struct stat existing;
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
        return 0;
    }
    if (exists && (access(target.c_str(), W_OK) != 0 || (existing.st_mode & S_IWUSR) == 0)) {
        errno = EACCES;
        return 0;
    }

    PendingTemporary temporary;
    const int fd = temporary.Create(target);
    if (fd < 0) {
        return 0;
    }
    fchmod(fd, exists ? (existing.st_mode & 0777) : NewFileMode());
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        return 0;
    }
    TCStream stream(file);
    if (SavePixmapAsPngToStream(pixmap, stream, compression) == 0) {
        return 0;
    }
    if (!stream.Flush() || !SyncFile(fileno(stream.File())) || !stream.Close()) {
        RaiseWriteError();
    }
    if (rename(temporary.Path(), target.c_str()) != 0) {
        return 0;
    }
    temporary.Committed();
    SyncDirectory(DirectoryOf(target));
    return 1;
}

void RemovePendingSaveTemporary() {
    if (pending) {
        unlink(pending_path);
        pending = 0;
    }
}
