#pragma once

#include "engine/math/vector3.h"

namespace engine {

// An affine transform (the last row stays 0 0 0 1). m[row][column]; points are columns.
struct Matrix4x4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Matrix4x4 Identity() { return {}; }
  static Matrix4x4 Translate(Vector3 t);
  static Matrix4x4 Scale(Vector3 s);
  // Euler angles in degrees, applied about z, then x, then y.
  static Matrix4x4 Rotate(Vector3 eulerDegrees);
  static Matrix4x4 TRS(Vector3 position, Vector3 eulerDegrees, Vector3 scale);

  Matrix4x4 operator*(const Matrix4x4& o) const;
  Vector3 MultiplyPoint(Vector3 p) const;
  Vector3 MultiplyVector(Vector3 v) const;
  // The inverse; the identity when the matrix is singular (a scale of zero).
  Matrix4x4 Inverse() const;

  Vector3 translation() const { return {m[0][3], m[1][3], m[2][3]}; }
  // Length of each basis column; the sign of x follows the determinant (a mirror).
  Vector3 lossyScale() const;
};

}  // namespace engine
