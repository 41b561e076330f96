/*
 * Rotation and matrix arithmetic for the engine. Quaternions go through a 3x3 matrix indexed
 * [row][col] when angles or axes are involved, while Mat4 is indexed m[column][row] and multiplies
 * column vectors, so translation sits in m[3]. Local +z is forward, and both projections map depth
 * near..far to -1..1.
 */
#include "platform/core/Math.h"

namespace dw {

namespace {
struct Mat3 {
  float r[3][3];  // r[row][col]
};

// Expects a unit quaternion; other lengths give a matrix that is no pure rotation. A 90 degree
// turn about y, (0, 0.707, 0, 0.707), gives the third column (1, 0, 0): +z turns to +x.
Mat3 ToMatrix(Quat q) {
  float x = q.x, y = q.y, z = q.z, w = q.w;
  return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
           {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
           {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}

// Shepperd's method: pick the largest diagonal term so the square root never sees a value
// near zero.
Quat FromMatrix(const Mat3& m) {
  float tr = m.r[0][0] + m.r[1][1] + m.r[2][2];
  Quat q;
  if (tr > 0) {
    // The trace of a rotation is 4w^2 - 1, so s is 4w: identity has trace 3, s = 4 and w = 1.
    float s = std::sqrt(tr + 1.0f) * 2;
    q = {(m.r[2][1] - m.r[1][2]) / s, (m.r[0][2] - m.r[2][0]) / s, (m.r[1][0] - m.r[0][1]) / s, 0.25f * s};
  } else if (m.r[0][0] > m.r[1][1] && m.r[0][0] > m.r[2][2]) {
    // Here s is 4x: a half turn about x has the diagonal (1, -1, -1), so s = 4 and x = 1. The next
    // two branches do the same for y and z.
    float s = std::sqrt(1.0f + m.r[0][0] - m.r[1][1] - m.r[2][2]) * 2;
    q = {0.25f * s, (m.r[0][1] + m.r[1][0]) / s, (m.r[0][2] + m.r[2][0]) / s, (m.r[2][1] - m.r[1][2]) / s};
  } else if (m.r[1][1] > m.r[2][2]) {
    float s = std::sqrt(1.0f + m.r[1][1] - m.r[0][0] - m.r[2][2]) * 2;
    q = {(m.r[0][1] + m.r[1][0]) / s, 0.25f * s, (m.r[1][2] + m.r[2][1]) / s, (m.r[0][2] - m.r[2][0]) / s};
  } else {
    float s = std::sqrt(1.0f + m.r[2][2] - m.r[0][0] - m.r[1][1]) * 2;
    q = {(m.r[0][2] + m.r[2][0]) / s, (m.r[1][2] + m.r[2][1]) / s, 0.25f * s, (m.r[1][0] - m.r[0][1]) / s};
  }
  return q.Normalized();
}

float Wrap360(float deg) {
  // fmod keeps the sign, so -30 stays -30 and becomes 330 below.
  float d = std::fmod(deg, 360.0f);
  if (d < 0) d += 360.0f;
  // A tiny negative angle plus 360 can round to exactly 360; returning 0 keeps the result below
  // 360.
  return d >= 360.0f ? 0.0f : d;
}
}  // namespace

// For R = Ry * Rx * Rz the third column's middle row is -sin(x); y and z follow from the
// remaining terms of the same row and column. At x = +-90 degrees y and z turn about the same
// axis, so z is taken as 0 and y carries the whole turn.
Vec3 Quat::EulerAngles() const {
  Mat3 m = ToMatrix(Normalized());
  float sx = -m.r[1][2];
  float ex, ey, ez;
  // True within about a quarter degree of straight up or down, where the terms used in the other
  // branch nearly vanish.
  if (std::fabs(sx) > 0.99999f) {
    // Rounding can push sx just past 1, where asin would give NaN.
    ex = std::asin(Mathf::Clamp(sx, -1.0f, 1.0f));
    ey = std::atan2(-m.r[2][0], m.r[0][0]);
    ez = 0.0f;
  } else {
    ex = std::asin(sx);
    // Both terms carry the factor cos(x), positive here, so it cancels in atan2; the same holds
    // for z.
    ey = std::atan2(m.r[0][2], m.r[2][2]);
    ez = std::atan2(m.r[1][0], m.r[1][1]);
  }
  return {Wrap360(ex * Mathf::Rad2Deg), Wrap360(ey * Mathf::Rad2Deg), Wrap360(ez * Mathf::Rad2Deg)};
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
  Vec3 z = forward.Normalized();
  // Without a usable direction there is nothing to look along, so the result is no turn.
  if (z.SqrMagnitude() < Mathf::Epsilon) return Identity();
  Vec3 x = Vec3::Cross(up, z);
  // The helper axis is up unless forward is itself close to vertical, then right, so the second
  // cross product cannot vanish too.
  if (x.SqrMagnitude() < 1e-10f) {
    // forward is parallel to up: any right vector perpendicular to forward will do.
    x = Vec3::Cross(std::fabs(z.y) < 0.9f ? Vec3::Up() : Vec3::Right(), z);
  }
  x = x.Normalized();
  // Perpendicular unit vectors give a unit y. It replaces the given up, which therefore need not
  // be square to forward.
  Vec3 y = Vec3::Cross(z, x);
  Mat3 m{{{x.x, y.x, z.x}, {x.y, y.y, z.y}, {x.z, y.z, z.z}}};
  return FromMatrix(m);
}

Quat Quat::Lerp(Quat a, Quat b, float t) {
  t = Mathf::Clamp01(t);
  // q and -q are the same rotation; flipping one takes the shorter way round.
  if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
      .Normalized();
}

Quat Quat::Slerp(Quat a, Quat b, float t) {
  t = Mathf::Clamp01(t);
  float d = Dot(a, b);
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // Within about 1.8 degrees between the quaternions sin(th) nears 0 and the division below loses
  // precision, while the straight blend is practically the same.
  if (d > 0.9995f) return Lerp(a, b, t);
  float th = std::acos(d), s = std::sin(th);
  // With th = 90 degrees and t = 0.5 both weights are 0.707, which keeps unit length.
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.Normalized();
}

Mat4 Mat4::TRS(Vec3 t, Quat r, Vec3 s) {
  Mat3 q = ToMatrix(r);
  Mat4 o;
  float sc[3] = {s.x, s.y, s.z};
  for (int c = 0; c < 3; ++c) {
    // Scaling whole columns applies the scale before the rotation; the indices swap because the
    // two matrix types are laid out differently.
    for (int row = 0; row < 3; ++row) o.m[c][row] = q.r[row][c] * sc[c];
    o.m[c][3] = 0;
  }
  o.m[3][0] = t.x;
  o.m[3][1] = t.y;
  o.m[3][2] = t.z;
  o.m[3][3] = 1;
  return o;
}

Mat4 Mat4::Perspective(float fovY, float aspect, float n, float f) {
  // Half the vertical angle sets the scale: 90 degrees gives 1, so a point as high as it is deep
  // lands on the top edge.
  float t = 1.0f / std::tan(fovY * Mathf::Deg2Rad * 0.5f);
  Mat4 o;
  o.m[0][0] = t / aspect;
  o.m[1][1] = t;
  // With n = 1 and f = 3 the depth terms are 2 and -3: z = 1 gives -1 / 1 = -1, z = 3 gives 3 / 3
  // = 1. n and f must differ.
  o.m[2][2] = (f + n) / (f - n);
  // Copies view z into w, so the later divide shrinks distant things.
  o.m[2][3] = 1.0f;
  o.m[3][2] = -2.0f * f * n / (f - n);
  o.m[3][3] = 0.0f;
  return o;
}

Mat4 Mat4::Ortho(float l, float r, float b, float t, float n, float f) {
  Mat4 o;
  o.m[0][0] = 2.0f / (r - l);
  o.m[1][1] = 2.0f / (t - b);
  o.m[2][2] = 2.0f / (f - n);
  // Shifts the middle of the range to 0: l = 0, r = 960 gives -1, so x = 0 maps to -1 and x = 960
  // to 1.
  o.m[3][0] = -(r + l) / (r - l);
  o.m[3][1] = -(t + b) / (t - b);
  o.m[3][2] = -(f + n) / (f - n);
  return o;
}

Mat4 Mat4::operator*(const Mat4& b) const {
  Mat4 o;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float s = 0;
      // Each result column is this matrix applied to b's column, so in A * B the transform B acts
      // first.
      for (int k = 0; k < 4; ++k) s += m[k][r] * b.m[c][k];
      o.m[c][r] = s;
    }
  return o;
}

Vec4 Mat4::operator*(Vec4 v) const {
  return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z + m[3][0] * v.w,
          m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z + m[3][1] * v.w,
          m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z + m[3][2] * v.w,
          m[0][3] * v.x + m[1][3] * v.y + m[2][3] * v.z + m[3][3] * v.w};
}

// Takes w as 1 and ignores the bottom row, so it suits TRS matrices but not a perspective one,
// which needs the divide.
Vec3 Mat4::MultiplyPoint3x4(Vec3 p) const {
  return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
          m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
          m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}

// Leaves translation out, as for directions; scale still changes the length.
Vec3 Mat4::MultiplyVector(Vec3 v) const {
  return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
          m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

Mat4 Mat4::Transposed() const {
  Mat4 o;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) o.m[c][r] = m[r][c];
  return o;
}

// General inverse by cofactors (the matrices here are small and inverted rarely).
Mat4 Mat4::Inverse() const {
  const float* a = &m[0][0];
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Reuses four finished cofactors, expanding the determinant along the first column.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Mat4 o;
  // A matrix that flattens space, such as one with a zero scale, has no inverse; the caller gets a
  // default Mat4 and no signal. A uniform scale of 1e-7 (determinant 1e-21) also ends here.
  if (std::fabs(det) < 1e-20f) return o;
  float id = 1.0f / det;
  float* d = &o.m[0][0];
  for (int i = 0; i < 16; ++i) d[i] = inv[i] * id;
  return o;
}

}  // namespace dw
