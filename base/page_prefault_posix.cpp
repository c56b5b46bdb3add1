// PrefaultWritable with madvise(MADV_POPULATE_WRITE) (Linux 5.14 on), over the
// whole pages inside the range.
#include "base/page_prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

bool PrefaultWritable(void* begin, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // Only whole pages inside the range are touched: start rounds up and end rounds down. With
    // 4096-byte pages, begin 0x1010 and 8192 bytes give 0x2000 .. 0x3000, one page.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(begin) + bytes) & ~(page - 1);
    // An empty range or one within a single page has nothing to do and counts as success.
    if (end <= start) {
        return true;
    }
    return madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE) == 0;
#else
    (void)begin;
    (void)bytes;
    return false;
#endif
}
