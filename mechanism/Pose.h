#pragma once

namespace kivo {

// A point (w = 1) or a direction (w = 0) in scene units, z up.
struct Vec4 {
    double x = 0, y = 0, z = 0, w = 0;

    // Store z into the point and return a copy of it.
    Vec4 setZ(double newZ) {
        z = newZ;
        return *this;
    }
    // Add dz to the point's z and return a copy of it.
    Vec4 addZ(double dz) {
        z += dz;
        return *this;
    }
};

// A 4 x 4 placement in column-major order, the layout glMultMatrixd takes: element
// 4*c + r is row r of column c. Columns 0..2 are the local axes in the parent's frame,
// column 3 the position.
struct Pose {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    double& operator[](int i) { return m[i]; }
    double operator[](int i) const { return m[i]; }
    Vec4 column(int c) const { return {m[4 * c], m[4 * c + 1], m[4 * c + 2], m[4 * c + 3]}; }

    void setIdentity();
    // Identity rotation block; the position column is kept.
    void resetRotation();
    // Turns the pair of columns (p, q) by `degrees`: p' = cos*p + sin*q, q' = cos*q - sin*p.
    void rotatePair(int p, int q, double degrees);
    // Right-handed turn about the local z axis.
    void rotateZ(double degrees) { rotatePair(0, 1, degrees); }
    // Turn about the local y axis against the right-hand rule (the pair runs x then z).
    void rotateY(double degrees) { rotatePair(0, 2, degrees); }
    // Right-handed turn about the local x axis.
    void rotateX(double degrees) { rotatePair(1, 2, degrees); }
    // Rotation block = Rz(heading) * Ry(tilt) * Rx(roll) * Rz(spin), all right-handed.
    void setRotation(double heading, double tilt, double roll, double spin);
};

// a * b: b's placement inside a's.
Pose times(const Pose& a, const Pose& b);

} // namespace kivo
