// Standard input on Linux: fstat for its size, read(2) retried after EINTR.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "convert/standard_input_system.h"

unsigned long long PrepareStandardInput() {
    struct stat info;
    if (fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        return static_cast<unsigned long long>(info.st_size);
    }
    return 0;
}

long long ReadStandardInputPiece(char* data, size_t bytes) {
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, data, bytes);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}
