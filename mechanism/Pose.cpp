/*
 * Builds and multiplies 4x4 transforms stored column by column, the rotation in the first three
 * columns and the position in elements 12 to 14.
 */
#include "mechanism/Pose.h"

#include <cmath>
#include <initializer_list>

namespace kivo {

namespace {
constexpr double degreesToRadians = 3.141592653589793 / 180.0;
}

void Pose::setIdentity() { *this = Pose(); }

void Pose::resetRotation() {
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 11})
        m[i] = 0.0;
    m[0] = m[5] = m[10] = 1.0;
}

void Pose::rotatePair(int p, int q, double degrees) {
    const double a = degrees * degreesToRadians;
    const double c = std::cos(a), s = std::sin(a);
    double* colP = m + 4 * p;
    double* colQ = m + 4 * q;
    // Each new column mixes both old ones, so the old values are saved first. At 90 degrees column
    // p becomes the old q, and q the old p negated.
    for (int r = 0; r < 3; ++r) {
        const double oldP = colP[r], oldQ = colQ[r];
        colP[r] = c * oldP + s * oldQ;
        colQ[r] = c * oldQ - s * oldP;
    }
    colP[3] = 0.0;
    colQ[3] = 0.0;
}

void Pose::setRotation(double heading, double tilt, double roll, double spin) {
    // Starting from no rotation keeps repeated calls from adding up; the position is kept.
    resetRotation();
    rotateZ(heading);
    rotateY(-tilt);
    rotateX(roll);
    rotateZ(spin);
}

// A point goes through b first, then a.
Pose times(const Pose& a, const Pose& b) {
    Pose out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * k + r] * b[4 * c + k];
            out[4 * c + r] = sum;
        }
    return out;
}

} // namespace kivo
