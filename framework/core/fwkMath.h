// fwkMath: vectors, matrices and quaternions in single precision.
//
// Plain routines over value records; the module keeps no state. Scalars come
// in as double, every computation runs in double and the components are
// stored back as float. Output records may be the same records as the inputs.
//
// Conventions that the rest of the framework relies on:
//   - matrix4x4 is column-major, element = column * 4 + row, as OpenGL loads
//     it; translation in elements 12, 13, 14; matrices act on column vectors,
//     so MatrixMultiply(a, b) = a * b applies b first;
//   - a quaternion is a vector4 with the scalar part in w (last);
//   - degrees become radians through the factor 0.01745329, not the exact
//     pi / 180, everywhere;
//   - MatrixRotationAxisAngle writes the transpose of the usual axis-angle
//     rotation (it turns by -angle), while MatrixRotationEuler and
//     QuaternionToMatrix follow the usual convention. Models, skeletons and
//     the orientation helpers were built on these exact matrices: they must
//     not be "corrected".
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

struct vector2 {
  float x = 0, y = 0;
};

struct vector3 {
  float x = 0, y = 0, z = 0;
};

// Also an RGBA colour, and a quaternion (x, y, z vector part, w scalar part).
struct vector4 {
  float x = 0, y = 0, z = 0, w = 0;
};

using quaternion = vector4;

// Sixteen floats, column-major, translation in m[12..14].
struct matrix4x4 {
  float m[16] = {};
};

// The upper-left 3x3 block of a matrix4x4, column-major: elements 0, 1, 2, 4,
// 5, 6, 8, 9, 10 of the full matrix.
struct matrix3x3 {
  float m[9] = {};
};

using vector2List = std::vector<vector2>;
using vector3List = std::vector<vector3>;
using vector4List = std::vector<vector4>;
using matrix4x4List = std::vector<matrix4x4>;

struct mathOrientation {
  vector3 forward;
  vector3 up;
};

struct mathOrientationRotation {
  vector3 axis;
  double upAngle = 0;       // degrees
  double forwardAngle = 0;  // degrees
};

// The degree-to-radian factor of the whole framework.
constexpr double mathDegToRadFactor = 0.01745329;

void MathInit();
void MathFinal();

// --- scalars ---------------------------------------------------------------

double MathDegToRad(double degrees);
double MathRadToDeg(double radians);
// Arguments are clamped to [-1, 1]; NaN counts as -1.
double MathArcCos(double x);
double MathArcSin(double x);
// With x = 0 the result is MathDegToRad(90) for y >= 0, its negative for y < 0.
double MathArcTan2(double y, double x);
// Nearest integer (halves to even), then one up / one down when the value lies
// above / below it. NaN gives 0; values beyond the 32-bit range give its ends.
// The nearest 32-bit integer: values beyond the range give its nearer end.
// Inline, since script objects and input call it in their per-frame steps.
inline int32_t MathSaturate(int64_t value) {
  if (value < INT32_MIN) return INT32_MIN;
  if (value > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(value);
}
// The nearest whole number, halves to even (the rounding of angles, times
// and script results); NaN gives 0 and values beyond the 32-bit range give
// its nearer end.
int32_t MathRound(double value);
// The same rounding for values strictly inside the 32-bit range; NaN and
// every other value give `outside`.
int32_t MathRoundWithin(double value, int32_t outside);
int32_t MathCeil(double value);
int32_t MathFloor(double value);

// --- vectors ---------------------------------------------------------------

void Vector2Set(vector2& v, double x, double y);
void Vector3Set(vector3& v, double x, double y, double z);
void Vector2Zero(vector2& v);
void Vector3Zero(vector3& v);
void Vector4Zero(vector4& v);
void Vector3One(vector3& v);
void Vector4One(vector4& v);
vector4 Vector3ToVector4(const vector3& a);  // (x, y, z, 1)
vector3 Vector3Add(const vector3& a, const vector3& b);
vector4 Vector4Add(const vector4& a, const vector4& b);
vector3 Vector3Subtract(const vector3& a, const vector3& b);
vector4 Vector4Subtract(const vector4& a, const vector4& b);
vector3 Vector3Negate(const vector3& a);
vector3 Vector3Scale(const vector3& a, double s);
double Vector3Dot(const vector3& a, const vector3& b);
double Vector4Dot(const vector4& a, const vector4& b);
vector3 Vector3Cross(const vector3& a, const vector3& b);
double Vector3Length(const vector3& a);
double Vector4Length(const vector4& a);
// The zero vector when the length is 0.
vector3 Vector3Normalize(const vector3& a);
vector4 Vector4Normalize(const vector4& a);
bool Vector3Equal(const vector3& a, const vector3& b);
vector3 Vector3Lerp(const vector3& a, const vector3& b, double t);
// Degrees between two unit vectors (not normalised here).
double Vector3Angle(const vector3& a, const vector3& b);
// v = M * (v, 1) without the division by w.
void Vector3Transform(vector3& v, const matrix4x4& m);

// --- matrices --------------------------------------------------------------

void MatrixIdentity(matrix4x4& m);
void MatrixZero(matrix4x4& m);
matrix4x4 MatrixMultiply(const matrix4x4& a, const matrix4x4& b);
matrix4x4& MatrixSetTranslation(matrix4x4& m, double x, double y, double z);
matrix4x4& MatrixSetTranslationVector(matrix4x4& m, const vector3& v);
vector3 MatrixGetTranslation(const matrix4x4& m);
void MatrixUntranslateVector(const matrix4x4& m, vector3& v);
// Applies the transpose of the 3x3 block: undoes the rotation of an
// orthonormal matrix.
void MatrixRotateVector(const matrix4x4& m, vector3& v);
matrix3x3 MatrixToRotation3x3(const matrix4x4& m);
// Writes all 16 elements; the axis is used as given (not normalised).
void MatrixRotationAxisAngle(matrix4x4& m, double x, double y, double z, double degrees);
// The block of Rz(Z) * Ry(Y) * Rx(X) (radians) and m15 = 1; elements 3, 7 and
// 11 to 14 keep their values.
void MatrixRotationEuler(matrix4x4& m, double x, double y, double z);
void MatrixRotationEulerVector(matrix4x4& m, const vector3& v);
matrix4x4 MatrixLookAt(const vector3& eye, const vector3& center, const vector3& up);
void MatrixOrtho(matrix4x4& m, double left, double right, double bottom, double top, double nearZ,
                 double farZ);

// --- quaternions -----------------------------------------------------------

quaternion QuaternionScale(const quaternion& q, double s);
quaternion QuaternionDivide(const quaternion& q, double s);
// q = qZ * qY * qX, angles in radians.
void QuaternionFromEuler(quaternion& q, double x, double y, double z);
void QuaternionFromEulerVector(const vector3& v, quaternion& q);
vector3 QuaternionToEuler(const quaternion& q);
matrix4x4 QuaternionToMatrix(const quaternion& q);
quaternion QuaternionFromMatrix(const matrix4x4& m);
quaternion QuaternionLerp(const quaternion& q1, const quaternion& q2, double t);
// Expects unit quaternions; the result is not normalised.
quaternion QuaternionSlerp(const quaternion& q1, const quaternion& q2, double t);

// --- orientations and intersection -----------------------------------------

mathOrientation MathOrientationInit();  // forward (1, 0, 0), up (0, 1, 0)
// Both vectors through Vector3Transform (translation included), normalised.
mathOrientation MathOrientationTransform(const mathOrientation& orientation, const matrix4x4& m);
mathOrientationRotation MathOrientationRotation(const mathOrientation& p, const mathOrientation& q);

// Line (direction d through point p) against the plane (normal n through q).
// code 1: the intersection point; 2: the line lies in the plane; 3: parallel
// off the plane (both return the zero vector).
vector3 MathLinePlaneIntersect(const vector3& d, const vector3& p, const vector3& n, const vector3& q,
                               int32_t& code);
