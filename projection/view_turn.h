// The turn of the view between the input's directions and the output's, in
// degrees: yaw to the right, pitch up, roll clockwise as seen from the centre
// (the view's up turning towards its right). ViewRotation (view_rotation.h)
// turns directions by it.
#pragma once

struct ViewTurn {
    double yaw = 0;
    double pitch = 0;
    double roll = 0;
};
