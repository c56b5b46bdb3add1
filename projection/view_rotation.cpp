// The rotation matrix, built by turning the three axes (Rodrigues' formula) and
// multiplying them in the turn's order (yaw * pitch * roll by default), then
// the mirrors.
#include "projection/view_rotation.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

using Matrix = double[3][3];

// The rotation by degrees about the unit axis a (Rodrigues): v becomes
// v cos + (a x v) sin + a (a . v)(1 - cos), so v starts to move along a x v.
void AxisRotation(const double a[3], double degrees, Matrix m) {
    const double angle = degrees * kPi / 180;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (int column = 0; column < 3; ++column) {
        double v[3] = {0, 0, 0};
        v[column] = 1;
        const double cross[3] = {a[1] * v[2] - a[2] * v[1], a[2] * v[0] - a[0] * v[2],
                                 a[0] * v[1] - a[1] * v[0]};
        const double dot = a[0] * v[0] + a[1] * v[1] + a[2] * v[2];
        for (int row = 0; row < 3; ++row) {
            m[row][column] = v[row] * c + cross[row] * s + a[row] * dot * (1 - c);
        }
    }
}

void Multiply(const Matrix a, const Matrix b, Matrix out) {
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            out[row][column] =
                a[row][0] * b[0][column] + a[row][1] * b[1][column] + a[row][2] * b[2][column];
        }
    }
}

}  // namespace

ViewRotation::ViewRotation(const ViewTurn& turn) {
    // The axes whose cross product with the turned vector gives its direction of
    // travel: up x forward = right, (+X) x forward = up, (+Z) x up = right.
    constexpr double kYawAxis[3] = {0, 1, 0};
    constexpr double kPitchAxis[3] = {1, 0, 0};
    constexpr double kRollAxis[3] = {0, 0, 1};
    Matrix turns[3];
    AxisRotation(kYawAxis, turn.yaw, turns[0]);
    AxisRotation(kPitchAxis, turn.pitch, turns[1]);
    AxisRotation(kRollAxis, turn.roll, turns[2]);
    const auto index = [](char axis) { return axis == 'y' ? 0 : axis == 'p' ? 1 : 2; };
    const char* order = IsTurnOrder(turn.order) ? turn.order : "ypr";
    Matrix first_two, rotation;
    Multiply(turns[index(order[0])], turns[index(order[1])], first_two);
    Multiply(first_two, turns[index(order[2])], rotation);
    // The mirrors, of the turned direction.
    const double mirror[3] = {turn.mirror_across ? -1.0 : 1.0, turn.mirror_down ? -1.0 : 1.0,
                              turn.mirror_depth ? -1.0 : 1.0};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            m_[row][column] = mirror[row] * rotation[row][column];
        }
    }
    // Right is -X and down -Y in the view's axes.
    offset_ = {-turn.offset_right, -turn.offset_down, 0};
}

bool IsTurnOrder(const char* order) {
    int seen[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const char c = order[i];
        const int at = c == 'y' ? 0 : c == 'p' ? 1 : c == 'r' ? 2 : -1;
        if (at < 0 || seen[at]++ > 0) {
            return false;
        }
    }
    return order[3] == 0;
}

double YawShiftInSamples(double yaw, int width) {
    double shift = std::fmod(yaw / 360 * width, width);
    if (shift < 0) {
        shift += width;
    }
    const double whole = std::round(shift);
    return std::fabs(shift - whole) < 1e-6 ? std::fmod(whole, width) : shift;
}
