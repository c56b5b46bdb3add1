// Standard input on Windows: switched to binary mode first (the C runtime would
// otherwise turn CR LF into LF and stop reading at a Ctrl+Z), _fstat64 for its
// size, _read for the bytes.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>

#include "convert/standard_input_system.h"

unsigned long long PrepareStandardInput() {
    _setmode(_fileno(stdin), _O_BINARY);
    struct _stat64 info;
    if (_fstat64(_fileno(stdin), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG &&
        info.st_size > 0) {
        return static_cast<unsigned long long>(info.st_size);
    }
    return 0;
}

long long ReadStandardInputPiece(char* data, size_t bytes) {
    const unsigned piece = bytes > INT_MAX ? INT_MAX : static_cast<unsigned>(bytes);
    return _read(_fileno(stdin), data, piece);
}
