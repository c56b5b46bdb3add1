// The one-line reasons both front ends give when a cube cross cannot be
// converted. Each line names the file and says what is wrong; the caller adds
// the program's name in front. (A save that failed is told by
// DescribeSaveFailure, beside the writer.)
#pragma once

#include <string>
#include <vector>

#include "image/loader.h"
#include "image/pixmap.h"

// Why the source named name cannot be converted: the load failed (source is
// null; failure says why) or the cross is too short for its face size. Empty
// when source is loaded and every pixel the sampler can name lies inside it.
std::string SourceRefusal(const std::string& name, const TPixmap* source,
                          const LoadFailure& failure);

// The warnings about a source that is converted all the same, one line each:
// its data was not whole (failure.notice), or it is not a 4:3 horizontal
// cross (the conversion then reads it as one, and the panorama shows that).
// Empty for a whole 4:3 source.
std::vector<std::string> SourceWarnings(const std::string& name, const TPixmap& source,
                                        const LoadFailure& failure);
