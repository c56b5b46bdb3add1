// The converter's checks on Windows: the standard streams known by their
// handles' file index (GetFileInformationByHandle) and _isatty, every other
// name by the engine.
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "convert/convert_checks.h"
#include "convert/convert_options.h"

std::optional<FileIdentity> IdentityOfName(const std::string& name, bool input_side) {
    if (name != kStandardStreamName) {
        return IdentityOfPath(name);
    }
    // Only a standard stream that is a disk file gets an identity. A console, a pipe or an invalid
    // handle gives std::nullopt.
    const HANDLE handle = GetStdHandle(input_side ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle, &info)) {
        return std::nullopt;
    }
    // The volume serial stands for the device, and the two halves form the 64-bit file index: high
    // 1 and low 5 give 0x100000005. Anything that is not a directory counts as regular.
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0};
}

std::string TerminalOutputRefusal(const std::string& output) {
    // Only "-" on a console is refused; a named OUTPUT or a redirected standard output passes.
    if (output != kStandardStreamName || _isatty(_fileno(stdout)) == 0) {
        return "";
    }
    return "standard output is a terminal, which PNG bytes would garble; name an OUTPUT "
           "file or redirect standard output (> panorama.png)";
}
