// Large pixmap blocks: fresh memory mapped for the block alone and made resident
// before it is handed out, so no page fault lands in a timed pass. The mapping is
// the system's (resident_memory_posix.cpp, resident_memory_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// bytes of zeroed, writable memory, made resident now unless fault_now is false
// (then its pages fault in as they are first used, or another thread faults them
// in meanwhile: base/page_prefault.h); null when the memory cannot be had.
uint8_t* MapResident(size_t bytes, bool fault_now);

// Gives back a block from MapResident of that many bytes.
void UnmapResident(uint8_t* memory, size_t bytes);

// The machine's physical memory in bytes; 0 when the system does not say.
long long PhysicalMemoryBytes();
