// The rotation matrix, built by turning the three axes (Rodrigues' formula) and
// multiplying yaw * pitch * roll.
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
    Matrix yaw, pitch, roll, yaw_pitch;
    AxisRotation(kYawAxis, turn.yaw, yaw);
    AxisRotation(kPitchAxis, turn.pitch, pitch);
    AxisRotation(kRollAxis, turn.roll, roll);
    Multiply(yaw, pitch, yaw_pitch);
    Multiply(yaw_pitch, roll, m_);
}

double YawShiftInSamples(double yaw, int width) {
    double shift = std::fmod(yaw / 360 * width, width);
    if (shift < 0) {
        shift += width;
    }
    const double whole = std::round(shift);
    return std::fabs(shift - whole) < 1e-6 ? std::fmod(whole, width) : shift;
}
