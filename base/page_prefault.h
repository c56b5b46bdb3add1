// Faulting in fresh memory ahead of its first use. The system hands out new
// pages zero-filled on first touch; for a large image that filling is a good
// share of its decoding, and on one thread. Another thread can take it on
// beforehand without touching the bytes, so it may run while they are written.
#pragma once

#include <cstddef>

// Makes the pages of begin .. begin + bytes present and writable without
// changing a byte. Safe beside writers of the same memory. False when the
// system cannot do it (nothing changes then: the pages fault in on first use).
bool PrefaultWritable(void* begin, size_t bytes);
