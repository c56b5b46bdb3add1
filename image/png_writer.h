// SavePixmapAsPng: writes a pixmap as an 8-bit PNG with libpng.
// The file is written to a temporary beside the target, synced, and renamed over
// the target only when complete, so the target is always either its old bytes or
// the whole new file.
#pragma once

#include <string>

#include "image/pixmap.h"
#include "image/stream.h"

// compression is clamped to 0..9. Returns 1 on success, 0 on failure (the target
// cannot be replaced, libpng refused the image); a temporary is never left behind.
// A write the file system does not accept (disk full) removes the temporary and
// then raises TStreamError("Error writing to stream"). One save runs at a time.
// A target that exists but that we may not write, or whose owner has no write
// permission (so even for root), or that is not a regular file is refused, with
// errno EACCES or EISDIR; a symbolic link is written through; the new file keeps
// the old one's permission bits.
int SavePixmapAsPng(const TPixmap& pixmap, const std::string& url, int compression);

// The same encoder onto a stream the caller opened (standard output, say), from
// its current position; no temporary, no rename. Returns 1 when the whole file
// was handed to the stream, 0 when libpng refused the image; raises
// TStreamError("Error writing to stream") when the stream did not take every
// byte. The caller flushes and closes the stream.
int SavePixmapAsPngToStream(const TPixmap& pixmap, TStream& stream, int compression);

// For a fatal signal arriving mid-save: removes the temporary file of a save in
// progress, if any. Async-signal-safe.
void RemovePendingSaveTemporary();
