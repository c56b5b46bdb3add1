// The turn of the view between the input's directions and the output's, in
// degrees: yaw to the right, pitch up, roll clockwise as seen from the centre
// (the view's up turning towards its right), in an order (v360's rorder:
// "ypr", the default, turns by roll first and yaw last); then mirrors of the
// turned direction (v360's h_flip, v_flip, d_flip: right for left, up for
// down, forward for back) and, before the turn, an offset added to the
// direction the output's projection gives (v360's h_offset and v_offset: to
// the right and down, in the units of that direction; for flat, a shift of the
// image plane, an off-axis lens). ViewRotation (view_rotation.h) turns
// directions by it.
#pragma once

struct ViewTurn {
    double yaw = 0;
    double pitch = 0;
    double roll = 0;
    // The order the turns are multiplied in, each of 'y', 'p', 'r' once: the
    // last turns a direction first.
    char order[4] = {'y', 'p', 'r', 0};
    bool mirror_across = false;  // right for left
    bool mirror_down = false;    // up for down
    bool mirror_depth = false;   // forward for back
    double offset_right = 0;
    double offset_down = 0;
};
