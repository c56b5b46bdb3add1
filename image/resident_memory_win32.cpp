// Resident blocks on Windows: VirtualAlloc commits the block (so the memory is
// charged to the process at once and a shortage shows here, not mid-pass), and
// one write per page brings it in.
#include <windows.h>

#include "image/resident_memory.h"

uint8_t* MapResident(size_t bytes, bool fault_now) {
    void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (block == nullptr) {
        return nullptr;
    }
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    auto* memory = static_cast<uint8_t*>(block);
    if (!fault_now) {
        return memory;
    }
    for (size_t offset = 0; offset < bytes; offset += system.dwPageSize) {
        memory[offset] = 0;
    }
    return memory;
}

void UnmapResident(uint8_t* memory, size_t) { VirtualFree(memory, 0, MEM_RELEASE); }

long long PhysicalMemoryBytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return 0;
    return static_cast<long long>(status.ullTotalPhys);
}
