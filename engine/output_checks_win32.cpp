// The output checks on Windows: a file is known by its volume's serial number
// and its file index (GetFileInformationByHandle), a folder by its attributes.
#include <windows.h>

#include "engine/output_checks.h"
#include "image/stream.h"

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
    const HANDLE handle = CreateFileA(FileNameFromUrl(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool known =
        GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known) {
        return std::nullopt;
    }
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0};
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
