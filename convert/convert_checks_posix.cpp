// The converter's checks on POSIX: the standard streams known by fstat and
// isatty, every other name by the engine.
#include <sys/stat.h>
#include <unistd.h>

#include "convert/convert_checks.h"
#include "convert/convert_options.h"

std::optional<FileIdentity> IdentityOfName(const std::string& name, bool input_side) {
    if (name != kStandardStreamName) {
        return IdentityOfPath(name);
    }
    struct stat info;
    if (fstat(input_side ? STDIN_FILENO : STDOUT_FILENO, &info) != 0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                        S_ISREG(info.st_mode)};
}

std::string TerminalOutputRefusal(const std::string& output) {
    if (output != kStandardStreamName || isatty(STDOUT_FILENO) == 0) {
        return "";
    }
    return "standard output is a terminal, which PNG bytes would garble; name an OUTPUT "
           "file or redirect standard output (> panorama.png)";
}
