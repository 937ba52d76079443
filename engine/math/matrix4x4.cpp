/*
 * Builds, combines, applies and inverts affine 3D transforms. The matrices start from the default
 * identity and only their top three rows are written, so the last row stays 0 0 0 1;
 * multiplication and point transforms rely on that and never read it.
 */
#include "engine/math/matrix4x4.h"

#include <cmath>
#include <numbers>

namespace engine {

Matrix4x4 Matrix4x4::Translate(Vector3 t) {
  Matrix4x4 r;
  r.m[0][3] = t.x;
  r.m[1][3] = t.y;
  r.m[2][3] = t.z;
  return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 s) {
  Matrix4x4 r;
  r.m[0][0] = s.x;
  r.m[1][1] = s.y;
  r.m[2][2] = s.z;
  return r;
}

Matrix4x4 Matrix4x4::Rotate(Vector3 e) {
  constexpr float k = std::numbers::pi_v<float> / 180.0f;
  Matrix4x4 rz, rx, ry;
  if (e.z != 0) {
    float c = std::cos(e.z * k), s = std::sin(e.z * k);
    rz.m[0][0] = c, rz.m[0][1] = -s, rz.m[1][0] = s, rz.m[1][1] = c;
  }
  if (e.x != 0) {
    float c = std::cos(e.x * k), s = std::sin(e.x * k);
    rx.m[1][1] = c, rx.m[1][2] = -s, rx.m[2][1] = s, rx.m[2][2] = c;
  }
  if (e.y != 0) {
    float c = std::cos(e.y * k), s = std::sin(e.y * k);
    ry.m[0][0] = c, ry.m[0][2] = s, ry.m[2][0] = -s, ry.m[2][2] = c;
  }
  // Points are columns, so the rightmost factor acts first.
  return ry * rx * rz;
}

Matrix4x4 Matrix4x4::TRS(Vector3 position, Vector3 euler, Vector3 scale) {
  Matrix4x4 r = (euler == Vector3{}) ? Matrix4x4{} : Rotate(euler);
  // Scaling the columns equals multiplying by a scale matrix on the right, so a point is scaled
  // before it is rotated and moved: with no rotation, scale 2 and position (5, 0, 0) take (1, 0,
  // 0) to (7, 0, 0).
  for (int row = 0; row < 3; ++row) {
    r.m[row][0] *= scale.x;
    r.m[row][1] *= scale.y;
    r.m[row][2] *= scale.z;
  }
  r.m[0][3] = position.x;
  r.m[1][3] = position.y;
  r.m[2][3] = position.z;
  return r;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  Matrix4x4 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Only column 3 picks up this matrix's own translation, because o's last row is 0 0 0 1.
      r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j] + (j == 3 ? m[i][3] : 0.0f);
    }
  }
  return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
          m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Matrix4x4 Matrix4x4::Inverse() const {
  const float a = m[0][0], b = m[0][1], c = m[0][2];
  const float d = m[1][0], e = m[1][1], f = m[1][2];
  const float g = m[2][0], h = m[2][1], i = m[2][2];
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const float det = a * A + b * B + c * C;
  // A uniform scale of 1e-6 has determinant 1e-18 and still inverts; 1e-7 gives 1e-21 and returns
  // the identity.
  if (std::fabs(det) < 1e-20f) return {};
  const float inv = 1.0f / det;
  Matrix4x4 r;
  r.m[0][0] = A * inv;
  r.m[0][1] = -(b * i - c * h) * inv;
  r.m[0][2] = (b * f - c * e) * inv;
  r.m[1][0] = B * inv;
  r.m[1][1] = (a * i - c * g) * inv;
  r.m[1][2] = -(a * f - c * d) * inv;
  r.m[2][0] = C * inv;
  r.m[2][1] = -(a * h - b * g) * inv;
  r.m[2][2] = (a * e - b * d) * inv;
  Vector3 t = translation();
  for (int row = 0; row < 3; ++row) {
    // The inverse has to undo the move before the linear part, so its translation is the old one
    // run through the inverted 3x3 and negated.
    r.m[row][3] = -(r.m[row][0] * t.x + r.m[row][1] * t.y + r.m[row][2] * t.z);
  }
  return r;
}

Vector3 Matrix4x4::lossyScale() const {
  auto len = [this](int col) {
    return std::sqrt(m[0][col] * m[0][col] + m[1][col] * m[1][col] + m[2][col] * m[2][col]);
  };
  const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                    m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                    m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  // Column lengths lose their signs, so a mirror on any axis is reported on x: a scale of (1, -2,
  // 1) reads back as (-1, 2, 1).
  return {det < 0 ? -len(0) : len(0), len(1), len(2)};
}

}  // namespace engine
