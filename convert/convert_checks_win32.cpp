// The same-file and terminal checks of the converter on Windows: a file is
// known by its volume's serial number and its file index
// (GetFileInformationByHandle), a terminal by _isatty.
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "convert/convert_checks.h"
#include "convert/convert_options.h"
#include "image/stream.h"

namespace {

struct FileIdentity {
    DWORD volume = 0;
    DWORD index_high = 0;
    DWORD index_low = 0;
    bool regular = false;
};

bool IdentifyHandle(HANDLE handle, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle, &info)) {
        return false;
    }
    identity.volume = info.dwVolumeSerialNumber;
    identity.index_high = info.nFileIndexHigh;
    identity.index_low = info.nFileIndexLow;
    identity.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    return true;
}

// What name refers to: the file behind a standard stream for "-", else the
// file the name leads to. False when there is no such file yet, or it is not a
// file on a disk, or it cannot be looked at.
bool Identify(const std::string& name, DWORD standard_stream, FileIdentity& identity) {
    if (name == kStandardStreamName) {
        return IdentifyHandle(GetStdHandle(standard_stream), identity);
    }
    const HANDLE handle = CreateFileA(FileNameFromUrl(name).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = IdentifyHandle(handle, identity);
    CloseHandle(handle);
    return known;
}

}  // namespace

bool IsSameFile(const std::string& input, const std::string& output) {
    FileIdentity in, out;
    return Identify(input, STD_INPUT_HANDLE, in) && Identify(output, STD_OUTPUT_HANDLE, out) &&
           in.regular && in.volume == out.volume && in.index_high == out.index_high &&
           in.index_low == out.index_low;
}

std::string TerminalOutputRefusal(const std::string& output) {
    if (output != kStandardStreamName || _isatty(_fileno(stdout)) == 0) {
        return "";
    }
    return "standard output is a terminal, which PNG bytes would garble; name an OUTPUT "
           "file or redirect standard output (> panorama.png)";
}

std::string FolderOf(const std::string& output) {
    // Either slash separates folders on Windows; "C:name" lies in C:'s folder.
    const size_t slash = output.find_last_of("/\\");
    if (slash == std::string::npos) {
        return output.size() >= 2 && output[1] == ':' ? output.substr(0, 2) : ".";
    }
    return slash == 0 ? output.substr(0, 1) : output.substr(0, slash);
}

std::string FolderRefusal(const std::string& folder) {
    // Whether a folder may be written to is its access list's to say, at the
    // save; here only that it is a folder.
    const DWORD attributes = GetFileAttributesA(FileNameFromUrl(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return "the folder " + folder + " does not exist";
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return folder + " is not a folder";
    }
    return "";
}
