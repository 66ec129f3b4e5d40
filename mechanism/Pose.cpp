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
    for (int r = 0; r < 3; ++r) {
        const double oldP = colP[r], oldQ = colQ[r];
        colP[r] = c * oldP + s * oldQ;
        colQ[r] = c * oldQ - s * oldP;
    }
    colP[3] = 0.0;
    colQ[3] = 0.0;
}

void Pose::setRotation(double heading, double tilt, double roll, double spin) {
    resetRotation();
    rotateZ(heading);
    rotateY(-tilt);
    rotateX(roll);
    rotateZ(spin);
}

} // namespace kivo
