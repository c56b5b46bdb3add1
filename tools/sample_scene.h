// The analytic scene of the bundled sample cube cross: a colour for every view
// direction (+Y up), so the cross generator and the tests can shade any direction.
// Compass: north along -Z (the centre face of the cross), east -X, south +Z, west +X.
#pragma once

struct SceneColour {
    float red, green, blue;  // 0 to 1
};

// The scene seen along (x, y, z); the vector need not have unit length but must not be 0.
// Sky gradient with a sun and its glow above the horizon, a compass-tinted checker
// with grid lines of constant heading and elevation below it, a horizon line, block
// letters (compass point over axis name) standing on the horizon at the four
// compass points, and ring markers at the zenith (red) and the nadir (yellow).
SceneColour ShadeDirection(double x, double y, double z);
