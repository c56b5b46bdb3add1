// What the shape of a source image looks like as a cube-map layout. The
// conversion reads a horizontal cross, four faces wide and three high; a source
// of another shape is named here so the user can be told what it looks like.
#pragma once

// A phrase naming the layout a width x height image looks like ("a vertical
// cross", "a strip of six faces side by side", ...), "a shape that is not 4:3"
// for any other shape, or nullptr when the image is 4:3, a horizontal cross.
const char* CrossShapeLook(long long width, long long height);
