// Resident blocks on Linux: mmap on a huge-page boundary, transparent huge pages
// asked for, and every page populated up front.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "image/resident_memory.h"

namespace {

// The size of a transparent huge page on x86-64. A mapping that starts on such a
// boundary can be backed by them: one fault and one TLB entry per 2 MiB instead
// of 512, which makes creating the block several times cheaper and keeps the
// scattered reads of a large cross from waiting on page-table walks.
constexpr uintptr_t kHugePageBytes = 2 << 20;

}  // namespace

// Maps bytes of fresh memory starting on a huge-page boundary, asks for huge
// pages and (unless fault_now is false) faults every page in now, before anyone
// times the writes. The tail
// past the last whole huge page gets ordinary pages, so nothing extra stays
// mapped. Null when the memory cannot be had.
uint8_t* MapResident(size_t bytes, bool fault_now) {
    const size_t reserve = bytes + kHugePageBytes;
    void* base = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
        return nullptr;
    }
    const uintptr_t reserved = reinterpret_cast<uintptr_t>(base);
    const uintptr_t start = (reserved + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t end = (start + bytes + page - 1) & ~(page - 1);
    if (start > reserved) {
        munmap(base, start - reserved);
    }
    if (reserved + reserve > end) {
        munmap(reinterpret_cast<void*>(end), reserved + reserve - end);
    }
    auto* memory = reinterpret_cast<uint8_t*>(start);
    madvise(memory, bytes, MADV_HUGEPAGE);  // a hint: without huge pages, small ones serve
    if (!fault_now) {
        return memory;
    }
    if (madvise(memory, bytes, MADV_POPULATE_WRITE) != 0) {
        if (errno != EINVAL) {  // the memory is not there (ENOMEM and the like)
            munmap(memory, bytes);
            return nullptr;
        }
        // A kernel without MADV_POPULATE_WRITE: touch one byte per page instead.
        for (size_t offset = 0; offset < bytes; offset += page) {
            memory[offset] = 0;
        }
    }
    return memory;
}

void UnmapResident(uint8_t* memory, size_t bytes) { munmap(memory, bytes); }

long long PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_bytes = sysconf(_SC_PAGESIZE);
    return pages > 0 && page_bytes > 0 ? static_cast<long long>(pages) * page_bytes : 0;
}
