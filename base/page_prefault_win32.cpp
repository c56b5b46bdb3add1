// PrefaultWritable on Windows: the committed block's pages fault in on first
// use; there is no call to bring them in without writing, so nothing is done.
#include "base/page_prefault.h"

bool PrefaultWritable(void*, size_t) { return false; }
