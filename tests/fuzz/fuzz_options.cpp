// Sanitizer settings built into the fuzz targets. The decoders accept images up
// to the real limits (1 GiB of pixels); a mutated header asks for that size
// often. The pixmap itself is mapped directly, but libjpeg's working memory
// (all coefficients of a progressive image) comes from malloc: blocks above
// 256 MiB come back null, which libjpeg reports as out of memory and the
// decoder as "too large", so one input stays well inside the run's 2 GiB
// memory limit instead of ending the run as out-of-memory. A smaller
// quarantine keeps freed blocks from adding up to that limit.
extern "C" const char* __asan_default_options() {
    return "max_allocation_size_mb=256:allocator_may_return_null=1:quarantine_size_mb=64";
}
