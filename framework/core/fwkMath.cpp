// fwkMath: see the header for the conventions. Every routine below reads its
// inputs into doubles before writing any output, so an output record may be
// one of the inputs.
#include "fwkMath.h"

#include <cmath>

#include "fwkLog.h"

namespace {

constexpr matrix4x4 identityMatrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

float f(double value) { return static_cast<float>(value); }

vector3 make3(double x, double y, double z) { return {f(x), f(y), f(z)}; }

vector4 make4(double x, double y, double z, double w) { return {f(x), f(y), f(z), f(w)}; }

// Nearest integer with halves to even, in 64 bits; the value is clamped to the
// 32-bit range first so the conversion is always defined.
int64_t roundClamped(double value) {
  // NaN must be caught first: it fails both range comparisons below and would reach the integer
  // conversion, which is undefined for it.
  if (std::isnan(value)) return 0;
  if (value < -2147483648.0) value = -2147483648.0;
  if (value > 2147483647.0) value = 2147483647.0;
  // With the default rounding mode 2.5 gives 2 and 3.5 gives 4. The 64-bit result leaves MathCeil
  // and MathFloor room to step one past the 32-bit range before they saturate.
  return static_cast<int64_t>(std::nearbyint(value));
}

}  // namespace

void MathInit() { LogVersion("fwkMath - Version Alpha.0"); }

void MathFinal() {}

// --- scalars ---------------------------------------------------------------

double MathDegToRad(double degrees) { return degrees * mathDegToRadFactor; }

// Divides by the same rounded factor, so degrees survive a round trip through radians; an exact pi
// therefore comes out slightly above 180.
double MathRadToDeg(double radians) { return radians / mathDegToRadFactor; }

namespace {
// The dot product of two unit vectors can round to just over 1, for which acos would return NaN;
// clamped, it gives angle 0.
double clampUnit(double x) {
  if (std::isnan(x)) return -1;
  if (x < -1) return -1;
  if (x > 1) return 1;
  return x;
}
}  // namespace

double MathArcCos(double x) { return std::acos(clampUnit(x)); }

double MathArcSin(double x) { return std::asin(clampUnit(x)); }

double MathArcTan2(double y, double x) {
  if (x == 0) return y >= 0 ? MathDegToRad(90) : -MathDegToRad(90);
  return std::atan2(y, x);
}

int32_t MathRound(double value) { return MathSaturate(roundClamped(value)); }

int32_t MathRoundWithin(double value, int32_t outside) {
  // Written as a negated "inside" test so that NaN, which fails every comparison, also takes this
  // exit. The two end values themselves count as outside.
  if (!(value > -2147483648.0 && value < 2147483647.0)) return outside;
  return static_cast<int32_t>(std::nearbyint(value));
}

// Rounds to nearest first and then corrects: 2.3 rounds to 2, lies above it and becomes 3, while
// 2.7 is already 3 and stays. NaN rounds to 0 and fails the comparison, so it gives 0.
int32_t MathCeil(double value) {
  int64_t result = roundClamped(value);
  if (value > static_cast<double>(result)) ++result;
  return MathSaturate(result);
}

// The mirror of MathCeil: -2.3 rounds to -2, lies below it and becomes -3.
int32_t MathFloor(double value) {
  int64_t result = roundClamped(value);
  if (value < static_cast<double>(result)) --result;
  return MathSaturate(result);
}

// --- vectors ---------------------------------------------------------------

void Vector2Set(vector2& v, double x, double y) { v = {f(x), f(y)}; }
void Vector3Set(vector3& v, double x, double y, double z) { v = make3(x, y, z); }
void Vector2Zero(vector2& v) { v = {0, 0}; }
void Vector3Zero(vector3& v) { v = {0, 0, 0}; }
void Vector4Zero(vector4& v) { v = {0, 0, 0, 0}; }
void Vector3One(vector3& v) { v = {1, 1, 1}; }
void Vector4One(vector4& v) { v = {1, 1, 1, 1}; }

vector4 Vector3ToVector4(const vector3& a) { return {a.x, a.y, a.z, 1}; }

vector3 Vector3Add(const vector3& a, const vector3& b) {
  // Casting the first operand makes the whole sum run in double; without it the floats could be
  // added in single precision and rounded twice.
  return make3(double(a.x) + b.x, double(a.y) + b.y, double(a.z) + b.z);
}

vector4 Vector4Add(const vector4& a, const vector4& b) {
  return make4(double(a.x) + b.x, double(a.y) + b.y, double(a.z) + b.z, double(a.w) + b.w);
}

vector3 Vector3Subtract(const vector3& a, const vector3& b) {
  return make3(double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z);
}

vector4 Vector4Subtract(const vector4& a, const vector4& b) {
  return make4(double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z, double(a.w) - b.w);
}

vector3 Vector3Negate(const vector3& a) { return {-a.x, -a.y, -a.z}; }

vector3 Vector3Scale(const vector3& a, double s) { return make3(a.x * s, a.y * s, a.z * s); }

double Vector3Dot(const vector3& a, const vector3& b) {
  return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

double Vector4Dot(const vector4& a, const vector4& b) {
  return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
}

// Right-handed, so x cross y gives z, and swapping the arguments flips the sign. MatrixLookAt and
// MathOrientationRotation depend on this order.
vector3 Vector3Cross(const vector3& a, const vector3& b) {
  return make3(double(a.y) * b.z - double(a.z) * b.y, double(a.z) * b.x - double(a.x) * b.z,
               double(a.x) * b.y - double(a.y) * b.x);
}

double Vector3Length(const vector3& a) { return std::sqrt(Vector3Dot(a, a)); }

double Vector4Length(const vector4& a) { return std::sqrt(Vector4Dot(a, a)); }

vector3 Vector3Normalize(const vector3& a) {
  double length = Vector3Length(a);
  // An exact test is enough to avoid dividing by zero: squares of even the smallest floats do not
  // underflow in double, so the length is 0 just for the zero vector.
  if (length == 0) return {0, 0, 0};
  return make3(a.x / length, a.y / length, a.z / length);
}

vector4 Vector4Normalize(const vector4& a) {
  double length = Vector4Length(a);
  if (length == 0) return {0, 0, 0, 0};
  return make4(a.x / length, a.y / length, a.z / length, a.w / length);
}

// Exact comparison without a tolerance: results of different computations may differ in the last
// bit, and a NaN component makes even a vector unequal to itself.
bool Vector3Equal(const vector3& a, const vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// t is not clamped, so values outside 0 to 1 extrapolate along the line. With a.x = 2, b.x = 6 and
// t = 0.25 the x result is 3.
vector3 Vector3Lerp(const vector3& a, const vector3& b, double t) {
  if (t == 0) return a;
  return make3(a.x + (double(b.x) - a.x) * t, a.y + (double(b.y) - a.y) * t,
               a.z + (double(b.z) - a.z) * t);
}

// Both vectors must have unit length. For (2, 0, 0) and (1, 1, 0) the dot product is 2, which is
// clamped to 1 and gives 0 degrees instead of 45.
double Vector3Angle(const vector3& a, const vector3& b) { return MathRadToDeg(MathArcCos(Vector3Dot(a, b))); }

void Vector3Transform(vector3& v, const matrix4x4& m) {
  const float* e = m.m;
  // Copied out first, because v is both input and output.
  double x = v.x, y = v.y, z = v.z;
  v = make3(e[0] * x + e[4] * y + e[8] * z + e[12], e[1] * x + e[5] * y + e[9] * z + e[13],
            e[2] * x + e[6] * y + e[10] * z + e[14]);
}

// --- matrices --------------------------------------------------------------

void MatrixIdentity(matrix4x4& m) { m = identityMatrix; }

void MatrixZero(matrix4x4& m) { m = matrix4x4{}; }

// Each element is a row of a times a column of b; m[9], column 2 and row 1, sums a.m[k * 4 + 1] *
// b.m[8 + k]. The local result lets the caller assign it back to a or b.
matrix4x4 MatrixMultiply(const matrix4x4& a, const matrix4x4& b) {
  matrix4x4 result;
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += double(a.m[k * 4 + row]) * b.m[column * 4 + k];
      result.m[column * 4 + row] = f(sum);
    }
  }
  return result;
}

// Touches the three translation elements alone and returns the same matrix, so calls can be
// chained; the rotation block stays as it was.
matrix4x4& MatrixSetTranslation(matrix4x4& m, double x, double y, double z) {
  m.m[12] = f(x);
  m.m[13] = f(y);
  m.m[14] = f(z);
  return m;
}

matrix4x4& MatrixSetTranslationVector(matrix4x4& m, const vector3& v) {
  return MatrixSetTranslation(m, v.x, v.y, v.z);
}

vector3 MatrixGetTranslation(const matrix4x4& m) { return {m.m[12], m.m[13], m.m[14]}; }

// To take a point back through a rotation-and-translation matrix, call this first and
// MatrixRotateVector second: the translation was applied last and must come off first.
void MatrixUntranslateVector(const matrix4x4& m, vector3& v) {
  v = make3(double(v.x) - m.m[12], double(v.y) - m.m[13], double(v.z) - m.m[14]);
}

void MatrixRotateVector(const matrix4x4& m, vector3& v) {
  const float* e = m.m;
  double x = v.x, y = v.y, z = v.z;
  // Each result is a column of the block dotted with v, whereas Vector3Transform uses rows; that
  // is what makes this the transpose.
  v = make3(e[0] * x + e[1] * y + e[2] * z, e[4] * x + e[5] * y + e[6] * z,
            e[8] * x + e[9] * y + e[10] * z);
}

matrix3x3 MatrixToRotation3x3(const matrix4x4& m) {
  const float* e = m.m;
  return {{e[0], e[1], e[2], e[4], e[5], e[6], e[8], e[9], e[10]}};
}

// The axis must have unit length, or the block also scales and shears. About z by 90 degrees, m[0]
// is about 0 and m[1] about -1, so the x axis goes to -y.
void MatrixRotationAxisAngle(matrix4x4& m, double x, double y, double z, double degrees) {
  double radians = MathDegToRad(degrees);
  double c = std::cos(radians), s = std::sin(radians), t = 1 - c;
  m = matrix4x4{};
  m.m[0] = f(x * x * t + c);
  m.m[1] = f(x * y * t - z * s);
  m.m[2] = f(x * z * t + y * s);
  m.m[4] = f(x * y * t + z * s);
  m.m[5] = f(y * y * t + c);
  m.m[6] = f(y * z * t - x * s);
  m.m[8] = f(x * z * t - y * s);
  m.m[9] = f(y * z * t + x * s);
  m.m[10] = f(z * z * t + c);
  m.m[15] = 1;
}

// Fills the block without clearing the matrix, so elements outside it must already be valid. With
// z at a quarter turn m[1] is 1 and the x axis goes to +y, the opposite sense to
// MatrixRotationAxisAngle.
void MatrixRotationEuler(matrix4x4& m, double x, double y, double z) {
  double cx = std::cos(x), sx = std::sin(x);
  double cy = std::cos(y), sy = std::sin(y);
  double cz = std::cos(z), sz = std::sin(z);
  m.m[0] = f(cy * cz);
  m.m[1] = f(cy * sz);
  m.m[2] = f(-sy);
  m.m[4] = f(sx * sy * cz - cx * sz);
  m.m[5] = f(sx * sy * sz + cx * cz);
  m.m[6] = f(sx * cy);
  m.m[8] = f(cx * sy * cz + sx * sz);
  m.m[9] = f(cx * sy * sz - sx * cz);
  m.m[10] = f(cx * cy);
  m.m[15] = 1;
}

void MatrixRotationEulerVector(matrix4x4& m, const vector3& v) { MatrixRotationEuler(m, v.x, v.y, v.z); }

// Builds the view matrix from three perpendicular axes stored as rows, with the view direction
// along -z. The eye must differ from the center and up must not be parallel to the view, or side
// becomes the zero vector and the matrix flattens space. For eye (0, 0, 5), center at the origin
// and up (0, 1, 0), side is (1, 0, 0) and m[14] is -5, so the origin lands five units ahead.
matrix4x4 MatrixLookAt(const vector3& eye, const vector3& center, const vector3& up) {
  vector3 forward = Vector3Normalize(Vector3Subtract(center, eye));
  vector3 upUnit = Vector3Normalize(up);
  vector3 side = Vector3Normalize(Vector3Cross(forward, upUnit));
  // Needs no normalising, since side and forward are already perpendicular unit vectors.
  vector3 upTrue = Vector3Cross(side, forward);
  matrix4x4 m;
  m.m[0] = side.x;
  m.m[4] = side.y;
  m.m[8] = side.z;
  m.m[1] = upTrue.x;
  m.m[5] = upTrue.y;
  m.m[9] = upTrue.z;
  m.m[2] = -forward.x;
  m.m[6] = -forward.y;
  m.m[10] = -forward.z;
  // The translation is the negated eye position expressed in the new axes, which moves the eye to
  // the origin.
  m.m[12] = f(-Vector3Dot(side, eye));
  m.m[13] = f(-Vector3Dot(upTrue, eye));
  m.m[14] = f(Vector3Dot(forward, eye));
  m.m[15] = 1;
  return m;
}

// Maps the box onto -1 to 1 on each axis, with z = -nearZ going to -1 and z = -farZ to 1. The two
// bounds of a pair must differ, since their difference is a divisor. With left 0 and right 800,
// m[0] is 0.0025 and m[12] is -1, so x = 400 lands at 0.
void MatrixOrtho(matrix4x4& m, double left, double right, double bottom, double top, double nearZ,
                 double farZ) {
  m = matrix4x4{};
  m.m[0] = f(2 / (right - left));
  m.m[5] = f(2 / (top - bottom));
  m.m[10] = f(-2 / (farZ - nearZ));
  m.m[12] = f(-(right + left) / (right - left));
  m.m[13] = f(-(top + bottom) / (top - bottom));
  m.m[14] = f(-(farZ + nearZ) / (farZ - nearZ));
  m.m[15] = 1;
}

// --- quaternions -----------------------------------------------------------

quaternion QuaternionScale(const quaternion& q, double s) { return make4(q.x * s, q.y * s, q.z * s, q.w * s); }

quaternion QuaternionDivide(const quaternion& q, double s) { return make4(q.x / s, q.y / s, q.z / s, q.w / s); }

// Works on half angles, as a quaternion holds the sine and cosine of half its turn: x = y = 0 and
// z = pi give about (0, 0, 1, 0).
void QuaternionFromEuler(quaternion& q, double x, double y, double z) {
  double cx = std::cos(x / 2), sx = std::sin(x / 2);
  double cy = std::cos(y / 2), sy = std::sin(y / 2);
  double cz = std::cos(z / 2), sz = std::sin(z / 2);
  q = make4(sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
            cx * cy * cz + sx * sy * sz);
}

void QuaternionFromEulerVector(const vector3& v, quaternion& q) { QuaternionFromEuler(q, v.x, v.y, v.z); }

// Reverses QuaternionFromEuler, with y limited to a quarter turn either way by the arc sine. The
// quaternion must have unit length for y; in x and z a common scale cancels between the two
// arguments.
vector3 QuaternionToEuler(const quaternion& q) {
  double x = q.x, y = q.y, z = q.z, w = q.w;
  return make3(MathArcTan2(2 * (y * z + w * x), w * w - x * x - y * y + z * z),
               MathArcSin(2 * (w * y - x * z)),
               MathArcTan2(2 * (x * y + w * z), w * w + x * x - y * y - z * z));
}

matrix4x4 QuaternionToMatrix(const quaternion& q) {
  double x = q.x, y = q.y, z = q.z, w = q.w;
  // Starting from the identity supplies the zero translation and the 1 in m[15]. The formulas
  // below hold for unit quaternions; (0, 0, 1, 0) gives -1, -1, 1 on the diagonal, a half turn
  // about z.
  matrix4x4 m = identityMatrix;
  m.m[0] = f(1 - 2 * y * y - 2 * z * z);
  m.m[1] = f(2 * x * y + 2 * z * w);
  m.m[2] = f(2 * x * z - 2 * y * w);
  m.m[4] = f(2 * x * y - 2 * z * w);
  m.m[5] = f(1 - 2 * x * x - 2 * z * z);
  m.m[6] = f(2 * y * z + 2 * x * w);
  m.m[8] = f(2 * x * z + 2 * y * w);
  m.m[9] = f(2 * y * z - 2 * x * w);
  m.m[10] = f(1 - 2 * x * x - 2 * y * y);
  return m;
}

// Picks the largest of w, x, y, z to divide by, so the square root is taken
// of the biggest quantity; the comparisons are strict, ties go to the later
// branch.
quaternion QuaternionFromMatrix(const matrix4x4& matrix) {
  const float* m = matrix.m;
  double m0 = m[0], m5 = m[5], m10 = m[10];
  double s, k;
  if (m0 + m5 + m10 > 0) {
    // For a rotation matrix s is four times the square of the chosen component, so s * k is that
    // component and k is one quarter of its inverse. The identity gives s = 4, k = 0.25 and w = 1.
    s = m0 + m5 + m10 + 1;
    k = 0.5 / std::sqrt(s);
    return make4((double(m[6]) - m[9]) * k, (double(m[8]) - m[2]) * k, (double(m[1]) - m[4]) * k, s * k);
  }
  // Reached with a diagonal sum of at most 0, so w squared is at most 1/4 and the largest of x, y
  // and z has a square of at least 1/4. That keeps s at 1 or more in these branches for a proper
  // rotation.
  if (m0 > m5 && m0 > m10) {
    s = m0 - m5 - m10 + 1;
    k = 0.5 / std::sqrt(s);
    return make4(s * k, (double(m[1]) + m[4]) * k, (double(m[8]) + m[2]) * k, (double(m[6]) - m[9]) * k);
  }
  if (m5 > m10) {
    s = -m0 + m5 - m10 + 1;
    k = 0.5 / std::sqrt(s);
    return make4((double(m[1]) + m[4]) * k, s * k, (double(m[6]) + m[9]) * k, (double(m[8]) - m[2]) * k);
  }
  s = -m0 - m5 + m10 + 1;
  k = 0.5 / std::sqrt(s);
  return make4((double(m[8]) + m[2]) * k, (double(m[6]) + m[9]) * k, s * k, (double(m[1]) - m[4]) * k);
}

// A straight blend of two unit quaternions cuts inside the unit sphere, hence the normalising. The
// signs are used as given, so a caller wanting the shorter way must flip one first, as
// QuaternionSlerp does.
quaternion QuaternionLerp(const quaternion& q1, const quaternion& q2, double t) {
  return Vector4Normalize(make4(q1.x + (double(q2.x) - q1.x) * t, q1.y + (double(q2.y) - q1.y) * t,
                                q1.z + (double(q2.z) - q1.z) * t, q1.w + (double(q2.w) - q1.w) * t));
}

quaternion QuaternionSlerp(const quaternion& q1, const quaternion& q2In, double t) {
  quaternion q2 = q2In;
  float c = f(Vector4Dot(q1, q2));  // kept in single precision on purpose
  // q and -q are the same rotation; flipping one when the dot product is negative makes the blend
  // take the shorter way round.
  if (c < 0) {
    q2 = {-q2.x, -q2.y, -q2.z, -q2.w};
    c = -c;
  }
  // Nearly equal rotations make sin(theta) approach 0, and the division below would lose its
  // precision; over so small an angle the straight blend is practically the same.
  if (0.99999 < c && c < 1.00001) return QuaternionLerp(q1, q2, t);
  double theta = MathArcCos(c);
  double a = std::sin((1 - t) * theta), b = std::sin(t * theta), d = std::sin(theta);
  return make4((q1.x * a + q2.x * b) / d, (q1.y * a + q2.y * b) / d, (q1.z * a + q2.z * b) / d,
               (q1.w * a + q2.w * b) / d);
}

// --- orientations and intersection -----------------------------------------

mathOrientation MathOrientationInit() { return {{1, 0, 0}, {0, 1, 0}}; }

// The translation bends directions as well: moved by (1, 0, 0), up (0, 1, 0) becomes about (0.707,
// 0.707, 0). Pass a matrix without translation for a pure turn.
mathOrientation MathOrientationTransform(const mathOrientation& orientation, const matrix4x4& m) {
  mathOrientation result = orientation;
  Vector3Transform(result.forward, m);
  Vector3Transform(result.up, m);
  result.forward = Vector3Normalize(result.forward);
  result.up = Vector3Normalize(result.up);
  return result;
}

// How to turn orientation q onto p: first about the axis between the two up
// vectors, then the angle left between the forward vectors, signed by which
// side of the up vector their cross product falls.
mathOrientationRotation MathOrientationRotation(const mathOrientation& p, const mathOrientation& q) {
  mathOrientationRotation result;
  result.axis = Vector3Normalize(Vector3Cross(p.up, q.up));
  result.upAngle = -Vector3Angle(p.up, q.up);
  matrix4x4 m;
  MatrixIdentity(m);
  // The positive angle goes in here, and because MatrixRotationAxisAngle turns the reverse way,
  // q.up is carried back onto p.up. When the up vectors are equal the axis is zero and the angle
  // about 0, which still yields the identity.
  MatrixRotationAxisAngle(m, result.axis.x, result.axis.y, result.axis.z, -result.upAngle);
  mathOrientation turned = MathOrientationTransform(q, m);
  result.forwardAngle = -Vector3Angle(p.forward, turned.forward);
  vector3 c = Vector3Normalize(Vector3Cross(p.forward, turned.forward));
  // With forwards perpendicular to up, c points along p.up or against it, so the sum has length 2
  // or 0; a short sum means the opposite side and flips the sign.
  if (Vector3Length(Vector3Add(p.up, c)) < 1) result.forwardAngle = -result.forwardAngle;
  return result;
}

// Solves for the k at which p + d * k meets the plane; neither d nor n needs unit length. For p =
// (0, 5, 0), d = (0, -1, 0), n = (0, 1, 0) and q = (0, 2, 0), a is -3, b is -1 and k is 3, giving
// (0, 2, 0). A negative k is accepted, so the point may lie behind p.
vector3 MathLinePlaneIntersect(const vector3& d, const vector3& p, const vector3& n, const vector3& q,
                               int32_t& code) {
  double a = (double(q.x) - p.x) * n.x + (double(q.y) - p.y) * n.y + (double(q.z) - p.z) * n.z;
  double b = Vector3Dot(d, n);
  // An exact test: a line almost parallel to the plane still gets code 1, with a point that may be
  // very far away.
  if (b != 0) {
    code = 1;
    double k = a / b;
    return make3(p.x + d.x * k, p.y + d.y * k, p.z + d.z * k);
  }
  code = a == 0 ? 2 : 3;
  return {0, 0, 0};
}
