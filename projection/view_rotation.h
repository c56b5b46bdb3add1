// The turn of the view as a rotation of directions: an output pixel that looks
// along d reads the input along M R (d + offset), R = yaw * pitch * roll (roll
// applied to d first, yaw last; or in the turn's order), M its mirrors, all
// about the axes of the unturned view: forward -Z (the
// centre of the panorama, the front face), up +Y, right -X. Yaw turns forward
// towards right, pitch forward towards up, roll up towards right.
#pragma once

#include "projection/face_model.h"
#include "projection/view_turn.h"

class ViewRotation {
  public:
    explicit ViewRotation(const ViewTurn& turn);
    // The direction an output direction d reads: the offset added, turned,
    // mirrored.
    ViewDirection Apply(const ViewDirection& d) const {
        return ApplyStep({d.x + offset_.x, d.y + offset_.y, d.z});
    }
    // A step between two directions, turned and mirrored (no offset).
    ViewDirection ApplyStep(const ViewDirection& d) const {
        return {m_[0][0] * d.x + m_[0][1] * d.y + m_[0][2] * d.z,
                m_[1][0] * d.x + m_[1][1] * d.y + m_[1][2] * d.z,
                m_[2][0] * d.x + m_[2][1] * d.y + m_[2][2] * d.z};
    }
    // The matrix of ApplyStep, row by row, and the offset Apply adds first.
    const double (&Rows() const)[3][3] { return m_; }
    const ViewDirection& Offset() const { return offset_; }

  private:
    double m_[3][3];
    ViewDirection offset_;
};

// Whether the turn mirrors or offsets directions.
inline bool IsMirroredOrOffset(const ViewTurn& turn) {
    return turn.mirror_across || turn.mirror_down || turn.mirror_depth || turn.offset_right != 0 ||
           turn.offset_down != 0;
}

// Whether the view is turned at all.
inline bool IsTurned(const ViewTurn& turn) {
    return turn.yaw != 0 || turn.pitch != 0 || turn.roll != 0 || IsMirroredOrOffset(turn);
}

// Whether the turn is a yaw alone (then it is a shift in longitude).
inline bool IsYawOnly(const ViewTurn& turn) {
    return turn.pitch == 0 && turn.roll == 0 && !IsMirroredOrOffset(turn);
}

// Whether order names each of 'y', 'p' and 'r' once, as a turn's order must.
bool IsTurnOrder(const char* order);

// The yaw as a shift of whole and fractional panorama samples for a panorama of
// width: the sample at x + shift is read for column x. A yaw of a whole number
// of columns (within a millionth of one) is that whole number exactly, so such
// a turn reads exactly the columns of the unturned panorama.
double YawShiftInSamples(double yaw, int width);
