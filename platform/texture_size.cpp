// Finds the largest texture size, by halving, that the GL accepts.
#include "platform/texture_size.h"

#include <algorithm>

#include "base/error.h"

TTextureSize FindTextureSize(int width, int height,
                             const std::function<bool(int width, int height)>& accepts) {
    int w = std::max(width, 1);
    int h = std::max(height, 1);
    while (true) {
        if (accepts(w, h)) {
            return {w, h};
        }
        if (w == 1 && h == 1) {
            throw TError("Unable to calculate tex size");
        }
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
}
