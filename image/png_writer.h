// SavePixmapAsPng: writes a pixmap as an 8-bit PNG with libpng, through
// TOutputFile: a regular file is replaced only by the whole new file, a device
// or FIFO is written to directly (image/output_file.h says how and when).
#pragma once

#include <string>

#include "image/pixmap.h"
#include "image/save_failure.h"
#include "image/stream.h"

// Rows handed to the encoder while they are still being made: AwaitRows(n)
// returns once rows 0 .. n - 1 of the pixmap hold their final pixels (it may do
// some of the making itself meanwhile). The encoder asks before each row for
// that row and the ones above it, so the bytes are those of a finished pixmap.
class PngRowFeed {
  public:
    virtual void AwaitRows(int rows) = 0;

  protected:
    ~PngRowFeed() = default;
};

// compression is clamped to 0..9. Returns 1 on success, 0 on failure, with
// failure (when given) saying why: the target cannot be opened or replaced
// (kCannotOpen), libpng refused the image (kRefused), or the file system did not
// take every byte, a full disk say (kWriteFailed). After a failure the old file
// is as it was and no temporary is left behind. One save runs at a time.
// feed, when given, says when each row is ready; otherwise every row already is.
int SavePixmapAsPng(const TPixmap& pixmap, const std::string& url, int compression,
                    SaveFailure* failure = nullptr, PngRowFeed* feed = nullptr);

// The same encoder onto a stream the caller opened (standard output, say), from
// its current position. Returns 1 when the whole file was handed to the stream,
// 0 when libpng refused the image (kRefused) or the stream did not take every
// byte (kWriteFailed). The caller flushes and closes the stream.
int SavePixmapAsPngToStream(const TPixmap& pixmap, TStream& stream, int compression,
                            SaveFailure* failure = nullptr, PngRowFeed* feed = nullptr);
