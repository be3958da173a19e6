/*
 * These tests pin down the numeric behaviour of the math module: scalar rounding and angles,
 * vectors, column-major 4x4 matrices, quaternions, orientations and the line and plane
 * intersection. Scalar tests run tables of inputs and expected values through one loop, while the
 * geometry tests build rotations with the Euler helper and compare through the ExpectNear
 * overloads or by element. Many expected values use the rounded factor 0.01745329, so they differ
 * slightly from results computed with pi. The last test starts the framework itself and reads its
 * log. Apart from that, the tests share only constants and helpers, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "fwkMath.h"
#include "testSupport.h"

namespace {

constexpr double tolerance = 1e-5;
// Passed in as an argument and not listed as an expected result, because NaN compares unequal even
// to itself.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// An eps of 0 asks for exact equality, except that 0 and -0 still match because their difference
// is 0. A NaN element fails at any eps.
void ExpectNear(const vector3& actual, const vector3& expected, double eps = tolerance) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

// Quaternions are compared here too, component by component. That makes q and -q different even
// though they describe the same rotation, so callers settle the sign first where it can vary.
void ExpectNear(const vector4& actual, const vector4& expected, double eps = tolerance) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
  EXPECT_NEAR(actual.w, expected.w, eps);
}

void ExpectBlockNear(const matrix4x4& actual, const matrix4x4& expected) {
  // Element (row, column) is stored at column * 4 + row, so these nine indices are the rotation
  // block. Indices 3, 7 and 11 hold the bottom row, and 12 to 14 the translation.
  for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

// Takes radians. The identity comes first because MatrixRotationEuler leaves the bottom row and
// the translation as they were, which would be unset values in a fresh matrix.
matrix4x4 Euler(double x, double y, double z) {
  matrix4x4 m;
  MatrixIdentity(m);
  MatrixRotationEuler(m, x, y, z);
  return m;
}

// --- scalars ---------------------------------------------------------------

TEST(MathScalar, AnglesUseTheFrameworkFactor) {
  // The expected product is 3.1415922, about 4.5e-7 below pi, so an exact comparison tells the
  // rounded factor from the precise one.
  EXPECT_EQ(MathDegToRad(180), 180 * 0.01745329);
  EXPECT_EQ(MathDegToRad(90), 90 * 0.01745329);
  EXPECT_NE(MathDegToRad(180), std::numbers::pi);
  EXPECT_EQ(MathRadToDeg(0.01745329), 1.0);
  EXPECT_NEAR(MathRadToDeg(MathDegToRad(37.5)), 37.5, 1e-12);
}

TEST(MathScalar, ArcFunctionsClampTheirArgument) {
  // Arguments outside -1 to 1 take the nearer limit, so 1.5 counts as 1 and its arc cosine is 0.
  // NaN is expected to act like the lower limit, giving acos(-1) and -asin(1).
  struct Case {
    double (*function)(double);
    double x, expected;
  } cases[] = {
      {MathArcCos, 1.5, 0},         {MathArcCos, 1, 0},          {MathArcCos, -3, std::acos(-1.0)},
      {MathArcCos, nan, std::acos(-1.0)}, {MathArcCos, 0.5, std::acos(0.5)},
      {MathArcSin, 2, std::asin(1.0)}, {MathArcSin, -2, -std::asin(1.0)}, {MathArcSin, nan, -std::asin(1.0)},
      {MathArcSin, 0.25, std::asin(0.25)},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.function(c.x), c.expected) << c.x;
}

TEST(MathScalar, ArcTan2OnTheVerticalAxisUsesTheFactor) {
  // With x at 0 the answer is plus or minus MathDegToRad(90), which is 1.5707961 and not
  // 1.5707963, and y = 0 takes the positive one. The gap is far wider than the few units in the
  // last place that EXPECT_DOUBLE_EQ forgives. Off that axis the results match std::atan2.
  struct Case {
    double y, x, expected;
  } cases[] = {
      {0, 0, MathDegToRad(90)},   {1, 0, MathDegToRad(90)},     {-1, 0, -MathDegToRad(90)},
      {1, 1, std::atan2(1, 1)},   {-1, -1, std::atan2(-1, -1)}, {0, -1, std::atan2(0, -1)},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(MathArcTan2(c.y, c.x), c.expected) << c.y << "," << c.x;
}

TEST(MathScalar, CeilAndFloorRoundHalfToEvenThenAdjust) {
  // Halves probe both adjustments. 2.5 rounds to the even 2, so only the ceiling has to move, to
  // 3; 3.5 rounds to 4, so only the floor has to move, to 3. The tiny 1e-300 rounds to 0 and must
  // still give a ceiling of 1.
  struct Case {
    double value;
    int32_t ceil, floor;
  } cases[] = {
      {2.5, 3, 2},       {-2.5, -2, -3},  {2.0, 2, 2},       {3.5, 4, 3},       {-3.5, -3, -4},
      {0.1, 1, 0},       {-0.1, 0, -1},   {0, 0, 0},         {1e-300, 1, 0},    {7.999999, 8, 7},
      {2147483647.0, INT32_MAX, INT32_MAX}, {-2147483648.0, INT32_MIN, INT32_MIN},
      {2147483646.5, INT32_MAX, 2147483646},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MathCeil(c.value), c.ceil) << c.value;
    EXPECT_EQ(MathFloor(c.value), c.floor) << c.value;
  }
}

TEST(MathScalar, CeilAndFloorClampWhatIntegersCannotHold) {
  // One expected value serves both functions. For 2147483647.5 the floor still fits, but the
  // ceiling of 2147483648 does not and is held at INT32_MAX; -2147483648.5 is the mirror case. NaN
  // becomes 0.
  struct Case {
    double value;
    int32_t expected;
  } cases[] = {
      {nan, 0}, {inf, INT32_MAX}, {-inf, INT32_MIN}, {1e20, INT32_MAX}, {-1e20, INT32_MIN},
      {2147483647.5, INT32_MAX}, {-2147483648.5, INT32_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MathCeil(c.value), c.expected) << c.value;
    EXPECT_EQ(MathFloor(c.value), c.expected) << c.value;
  }
}

TEST(MathScalar, RoundHalvesToEvenAndSaturates) {
  // MathRoundWithin returns its second argument, here -7, for input it does not accept. The limits
  // themselves are refused, so 2147483647.0 gives -7, yet -2147483647.6 lies inside them and is
  // accepted although it rounds to INT32_MIN. The check therefore concerns the value before
  // rounding.
  struct Case {
    double value;
    int32_t round, within;  // MathRound, MathRoundWithin(value, -7)
  } cases[] = {
      {0.5, 0, 0},          {1.5, 2, 2},          {2.5, 2, 2},        {-0.5, 0, 0},
      {-1.5, -2, -2},       {-2.6, -3, -3},       {7.49, 7, 7},       {nan, 0, -7},
      {inf, INT32_MAX, -7}, {-inf, INT32_MIN, -7}, {1e20, INT32_MAX, -7}, {-1e20, INT32_MIN, -7},
      {2147483646.4, 2147483646, 2147483646},     {2147483647.0, INT32_MAX, -7},
      {-2147483647.6, INT32_MIN, INT32_MIN},      {-2147483648.0, INT32_MIN, -7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MathRound(c.value), c.round) << c.value;
    EXPECT_EQ(MathRoundWithin(c.value, -7), c.within) << c.value;
  }
}

TEST(MathScalar, SaturateKeepsTheThirtyTwoBitRange) {
  // The low 32 bits of this number are all zero, so a plain narrowing cast would give 0 and not
  // the limit. The shift needs the 64-bit operand, because 40 exceeds the width of int.
  const int64_t big = int64_t{1} << 40;
  // The limits are widened to 64 bits before 1 is added or subtracted, since the same step in 32
  // bits would overflow.
  const std::pair<int64_t, int32_t> cases[] = {
      {0, 0}, {-5, -5}, {INT32_MAX, INT32_MAX}, {int64_t{INT32_MAX} + 1, INT32_MAX},
      {INT32_MIN, INT32_MIN}, {int64_t{INT32_MIN} - 1, INT32_MIN}, {big, INT32_MAX}, {-big, INT32_MIN},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(MathSaturate(value), expected) << value;
}

// --- vectors ---------------------------------------------------------------

TEST(MathVector, SettersAndBasicOperations) {
  vector2 v2{9, 9};
  Vector2Set(v2, 1.5, -2);
  EXPECT_EQ(v2.x, 1.5f);
  EXPECT_EQ(v2.y, -2.0f);
  Vector2Zero(v2);
  EXPECT_EQ(v2.x, 0.0f);
  vector3 v3;
  Vector3One(v3);
  EXPECT_TRUE(Vector3Equal(v3, {1, 1, 1}));
  Vector3Set(v3, 1, 2, 3);
  EXPECT_TRUE(Vector3Equal(v3, {1, 2, 3}));
  // The comparison has no allowance for a difference of 0.0001, unlike the tolerance-based helpers
  // of these tests.
  EXPECT_FALSE(Vector3Equal(v3, {1, 2, 3.0001f}));
  Vector3Zero(v3);
  EXPECT_TRUE(Vector3Equal(v3, {0, 0, 0}));
  vector4 v4;
  Vector4One(v4);
  ExpectNear(v4, {1, 1, 1, 1}, 0);
  Vector4Zero(v4);
  ExpectNear(v4, {0, 0, 0, 0}, 0);
  // The added w is 1, so a matrix translation applies to the resulting vector.
  ExpectNear(Vector3ToVector4({2, 3, 4}), {2, 3, 4, 1}, 0);

  // The operands are small whole numbers and the scale is a half, all exact in float, which is why
  // these checks can use an eps of 0.
  vector3 a{1, 2, 3}, b{4, -5, 6};
  ExpectNear(Vector3Add(a, b), {5, -3, 9}, 0);
  ExpectNear(Vector3Subtract(a, b), {-3, 7, -3}, 0);
  ExpectNear(Vector3Negate(a), {-1, -2, -3}, 0);
  ExpectNear(Vector3Scale(a, 0.5), {0.5, 1, 1.5}, 0);
  EXPECT_EQ(Vector3Dot(a, b), 4 - 10 + 18);
  ExpectNear(Vector4Add({1, 2, 3, 4}, {1, 1, 1, 1}), {2, 3, 4, 5}, 0);
  ExpectNear(Vector4Subtract({1, 2, 3, 4}, {1, 1, 1, 1}), {0, 1, 2, 3}, 0);
  EXPECT_EQ(Vector4Dot({1, 2, 3, 4}, {4, 3, 2, 1}), 20);
  EXPECT_EQ(Vector3Length({3, 4, 0}), 5);
  EXPECT_EQ(Vector4Length({1, 1, 1, 1}), 2);
}

TEST(MathVector, CrossProducts) {
  // The first three rows fix the right-handed order: x cross y is z, and so on round the cycle.
  // Swapping the operands flips the sign, and parallel vectors give zero. For (1, 2, 3) and (4, 5,
  // 6) the x element is 2 * 6 - 3 * 5 = -3.
  struct Case {
    vector3 a, b, expected;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
      {{2, 2, 2}, {1, 1, 1}, {0, 0, 0}},
  };
  for (const Case& c : cases) ExpectNear(Vector3Cross(c.a, c.b), c.expected, 0);
}

TEST(MathVector, NormalizeKeepsTheZeroVector) {
  // Dividing by a length of 0 would produce NaN, which ExpectNear rejects, so the zero vector has
  // to come back unchanged.
  ExpectNear(Vector3Normalize({0, 0, 0}), {0, 0, 0}, 0);
  ExpectNear(Vector4Normalize({0, 0, 0, 0}), {0, 0, 0, 0}, 0);
  ExpectNear(Vector3Normalize({0, 3, 4}), {0, 0.6f, 0.8f});
  ExpectNear(Vector4Normalize({2, 0, 0, 0}), {1, 0, 0, 0});
}

TEST(MathVector, LerpAndAngle) {
  vector3 a{1, 2, 3}, b{3, 2, 1};
  ExpectNear(Vector3Lerp(a, b, 0), a, 0);
  ExpectNear(Vector3Lerp(a, b, 1), b, 0);
  ExpectNear(Vector3Lerp(a, b, 0.5), {2, 2, 2}, 0);
  // The factor is not limited to 0 to 1. At 2 the line runs on past b: 1 + 2 * (3 - 1) = 5 for x
  // and 3 + 2 * (1 - 3) = -1 for z.
  ExpectNear(Vector3Lerp(a, b, 2), {5, 2, -1}, 0);
  // Angles come back in degrees through the rounded factor, so a right angle is about 90.000013.
  // The eps of 1e-9 is tight enough to reject a plain 90.
  EXPECT_NEAR(Vector3Angle({1, 0, 0}, {0, 1, 0}), std::acos(0.0) / 0.01745329, 1e-9);
  EXPECT_NEAR(Vector3Angle({1, 0, 0}, {-1, 0, 0}), std::acos(-1.0) / 0.01745329, 1e-9);
  EXPECT_EQ(Vector3Angle({1, 0, 0}, {1, 0, 0}), 0);
  // Not normalised: a dot product above 1 is clamped.
  EXPECT_EQ(Vector3Angle({2, 0, 0}, {3, 0, 0}), 0);
}

TEST(MathVector, TransformAddsTheTranslationWithoutDividing) {
  matrix4x4 m;
  MatrixIdentity(m);
  MatrixSetTranslation(m, 10, 20, 30);
  // With these two elements a full 4x4 product would give w = 5 * 1 + 7 = 12, and dividing by it
  // would turn the expected 11 into about 0.92.
  m.m[3] = 5;  // the w row is not used
  m.m[15] = 7;
  vector3 v{1, 2, 3};
  Vector3Transform(v, m);
  ExpectNear(v, {11, 22, 33}, 0);
}

// --- matrices --------------------------------------------------------------

TEST(MathMatrix, IdentityZeroAndTranslation) {
  matrix4x4 m;
  MatrixZero(m);
  for (float e : m.m) EXPECT_EQ(e, 0);
  MatrixIdentity(m);
  // The diagonal sits at 0, 5, 10 and 15, the multiples of 5.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], i % 5 == 0 ? 1 : 0) << i;
  vector3 t{4, 5, 6};
  // Comparing addresses shows that the setter hands back the matrix it was given and not a copy.
  EXPECT_EQ(&MatrixSetTranslationVector(m, t), &m);
  ExpectNear(MatrixGetTranslation(m), t, 0);
  vector3 v{5, 5, 5};
  MatrixUntranslateVector(m, v);
  ExpectNear(v, {1, 0, -1}, 0);
  matrix3x3 r = MatrixToRotation3x3(Euler(0.1, 0.2, 0.3));
  matrix4x4 e = Euler(0.1, 0.2, 0.3);
  // Maps the packed nine elements to their places in the 4x4 layout; for instance, element 3 of
  // the small matrix starts the second column, which is element 4 of the large one.
  const int block[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(r.m[i], e.m[block[i]]);
}

TEST(MathMatrix, MultiplyAppliesTheRightOperandFirst) {
  matrix4x4 t, r;
  MatrixIdentity(t);
  MatrixSetTranslation(t, 10, 0, 0);
  r = Euler(0, 0, MathDegToRad(90));  // (1, 0, 0) -> (0, 1, 0)
  vector3 v{1, 0, 0};
  // Here the point turns to (0, 1, 0) and then moves to (10, 1, 0). With the operands swapped
  // below, it moves to (11, 0, 0) first and the turn carries it to (0, 11, 0).
  Vector3Transform(v, MatrixMultiply(t, r));
  ExpectNear(v, {10, 1, 0});
  v = {1, 0, 0};
  Vector3Transform(v, MatrixMultiply(r, t));
  ExpectNear(v, {0, 11, 0});
  // Element (row, column) = sum over k of a(row, k) * b(k, column).
  matrix4x4 a, b;
  // The inputs are 1 to 16 and 16 to 1, so each sum stays a small whole number and can be compared
  // exactly.
  for (int i = 0; i < 16; ++i) {
    a.m[i] = static_cast<float>(i + 1);
    b.m[i] = static_cast<float>(16 - i);
  }
  matrix4x4 p = MatrixMultiply(a, b);
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[column * 4 + k];
      EXPECT_EQ(p.m[column * 4 + row], sum);
    }
  a = MatrixMultiply(a, b);  // output over an input
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a.m[i], p.m[i]);
}

TEST(MathMatrix, AxisAngleIsTheTransposedConvention) {
  matrix4x4 m;
  for (float& e : m.m) e = 9;  // every element is written
  // The angle is in degrees, while the Euler functions take radians. The sense is opposite as
  // well: 90 about z sends (1, 0, 0) to (0, -1, 0), where Euler sends it to (0, 1, 0).
  MatrixRotationAxisAngle(m, 0, 0, 1, 90);
  EXPECT_NEAR(m.m[1], -1, tolerance);
  EXPECT_NEAR(m.m[4], 1, tolerance);
  EXPECT_NEAR(m.m[0], 0, tolerance);
  EXPECT_NEAR(m.m[5], 0, tolerance);
  EXPECT_EQ(m.m[10], 1);
  EXPECT_EQ(m.m[15], 1);
  for (int i : {3, 7, 11, 12, 13, 14}) EXPECT_EQ(m.m[i], 0) << i;
  vector3 v{1, 0, 0};
  Vector3Transform(v, m);
  ExpectNear(v, {0, -1, 0});
  // The axis is used as given: a longer axis scales the block.
  MatrixRotationAxisAngle(m, 0, 0, 2, 0);
  // At angle 0 the factor 1 - cos is 0, so the axis length drops out. At 180 it is about 2, and
  // the element becomes 4 * 2 - 1 = 7, where a unit axis would give 1.
  EXPECT_EQ(m.m[10], 1);
  MatrixRotationAxisAngle(m, 0, 0, 2, 180);
  EXPECT_NEAR(m.m[10], 4 * (1 - std::cos(180 * 0.01745329)) + std::cos(180 * 0.01745329), tolerance);
}

TEST(MathMatrix, EulerWritesOnlyTheRotation) {
  matrix4x4 m;
  // Each element gets its own marker, so one that is overwritten or moved shows up below. Element
  // 15 is the exception outside the rotation block: it is set to 1.
  for (int i = 0; i < 16; ++i) m.m[i] = 100.0f + static_cast<float>(i);
  MatrixRotationEuler(m, 0.3, -0.4, 1.1);
  for (int i : {3, 7, 11, 12, 13, 14}) EXPECT_EQ(m.m[i], 100.0f + static_cast<float>(i)) << i;
  EXPECT_EQ(m.m[15], 1);
  EXPECT_NEAR(m.m[2], -std::sin(-0.4), tolerance);
  matrix4x4 viaVector = m;
  MatrixRotationEulerVector(viaVector, {0.3f, -0.4f, 1.1f});
  ExpectBlockNear(viaVector, m);
  // Rz * Ry * Rx: X acts first.
  vector3 v{0, 1, 0};
  // Turning about x first carries (0, 1, 0) to (0, 0, 1), which the turn about z leaves alone. In
  // the other order the result would be (-1, 0, 0).
  Vector3Transform(v, Euler(MathDegToRad(90), 0, MathDegToRad(90)));
  ExpectNear(v, {0, 0, 1});
}

TEST(MathMatrix, RotateVectorUndoesTheEulerRotation) {
  const vector3 angles[] = {{0.3f, -0.4f, 1.1f}, {1.5f, 0.2f, -2.9f}, {0, 0, 0}, {-3, 3, 0.5f}};
  for (const vector3& angle : angles) {
    matrix4x4 m = Euler(angle.x, angle.y, angle.z);
    MatrixSetTranslation(m, 3, -4, 5);
    vector3 point{1.25f, -7, 0.5f};
    vector3 v = point;
    // The transform rotates and then translates, so undoing it must go backwards: take off the
    // translation, then apply the inverse rotation. Rotating back first would leave the
    // translation in the wrong frame.
    Vector3Transform(v, m);
    MatrixUntranslateVector(m, v);
    MatrixRotateVector(m, v);
    ExpectNear(v, point, 1e-5);
  }
}

TEST(MathMatrix, LookAtAndOrtho) {
  // The up vector has length 2 on purpose; the expected matrix has unit axes, so its length must
  // not matter. The eye at z = 5 becomes a translation of -5.
  matrix4x4 view = MatrixLookAt({0, 0, 5}, {0, 0, 0}, {0, 2, 0});
  matrix4x4 expected;
  MatrixIdentity(expected);
  MatrixSetTranslation(expected, 0, 0, -5);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(view.m[i], expected.m[i], tolerance) << i;
  view = MatrixLookAt({1, 2, 3}, {1, 2, 3 - 10}, {0, 1, 0});
  vector3 eye{1, 2, 3};
  Vector3Transform(eye, view);
  ExpectNear(eye, {0, 0, 0});
  view = MatrixLookAt({0, 0, 0}, {10, 0, 0}, {0, 1, 0});  // looking along x
  vector3 ahead{10, 0, 0};
  Vector3Transform(ahead, view);
  // The target lands on the negative z axis at its true distance of 10, so the view looks along -z
  // and does not scale.
  ExpectNear(ahead, {0, 0, -10});

  matrix4x4 ortho;
  for (float& e : ortho.m) e = 9;
  // The bottom, 720, is larger than the top, 0, which turns y over: the corner (0, 0) maps to (-1,
  // 1) and (1280, 720) to (1, -1). The depth range of -1 to 1 gives a z factor of -2 / 2 = -1, so
  // 0.5 becomes -0.5.
  MatrixOrtho(ortho, 0, 1280, 720, 0, -1, 1);
  for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 11}) EXPECT_EQ(ortho.m[i], 0) << i;
  EXPECT_EQ(ortho.m[15], 1);
  EXPECT_FLOAT_EQ(ortho.m[10], -1);
  vector3 corner{0, 0, 0}, other{1280, 720, 0.5f};
  Vector3Transform(corner, ortho);
  Vector3Transform(other, ortho);
  ExpectNear(corner, {-1, 1, 0});
  ExpectNear(other, {1, -1, -0.5f});
}

// --- quaternions -----------------------------------------------------------

const vector3 eulerAngles[] = {
    {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}, {0.3f, -0.4f, 1.1f}, {-2.5f, 1.2f, 3.0f},
    {1.0f, -1.5f, -0.2f},
};

TEST(MathQuaternion, FromEulerMatchesTheEulerMatrix) {
  for (const vector3& angle : eulerAngles) {
    quaternion q;
    QuaternionFromEuler(q, angle.x, angle.y, angle.z);
    EXPECT_NEAR(Vector4Length(q), 1, tolerance);
    ExpectBlockNear(QuaternionToMatrix(q), Euler(angle.x, angle.y, angle.z));
    quaternion viaVector;
    QuaternionFromEulerVector(angle, viaVector);
    ExpectNear(viaVector, q, 0);
    // The same three angles can come back only because the y angles in the table stay within a
    // quarter turn either way. Beyond that, another triple describes the same rotation, so keep
    // new entries in that range.
    ExpectNear(QuaternionToEuler(q), angle, 1e-4);
  }
}

TEST(MathQuaternion, ToMatrixLeavesTheRestIdentity) {
  quaternion q;
  QuaternionFromEuler(q, 0.3, 0.2, 0.1);
  matrix4x4 m = QuaternionToMatrix(q);
  for (int i : {3, 7, 11, 12, 13, 14}) EXPECT_EQ(m.m[i], 0) << i;
  EXPECT_EQ(m.m[15], 1);
}

TEST(MathQuaternion, FromMatrixTakesEveryBranch) {
  // One rotation per branch: small (trace > 0), and close to a half turn about
  // x, y and z (the largest diagonal element picks the branch).
  const vector3 angles[] = {{0.2f, 0.1f, -0.3f}, {3.0f, 0.05f, 0.05f}, {0.05f, 3.0f, 0.05f}, {0.05f, 0.05f, 3.0f}};
  for (const vector3& angle : angles) {
    quaternion q;
    QuaternionFromEuler(q, angle.x, angle.y, angle.z);
    quaternion back = QuaternionFromMatrix(QuaternionToMatrix(q));
    // A matrix cannot tell q from -q, so the conversion may return either. A negative dot product
    // marks the opposite sign, which is flipped before the components are compared.
    if (Vector4Dot(back, q) < 0) back = QuaternionScale(back, -1);
    ExpectNear(back, q, 1e-4);
  }
  matrix4x4 identity;
  MatrixIdentity(identity);
  ExpectNear(QuaternionFromMatrix(identity), {0, 0, 0, 1});
}

TEST(MathQuaternion, ScaleDivideAndLerp) {
  quaternion q{1, 2, 3, 4};
  ExpectNear(QuaternionScale(q, 2), {2, 4, 6, 8}, 0);
  ExpectNear(QuaternionDivide(q, 2), {0.5f, 1, 1.5f, 2}, 0);
  // The identity and a half turn about z. Their plain midpoint (0, 0, 0.5, 0.5) is only about
  // 0.707 long; the expected values have length 1, so QuaternionLerp normalises.
  quaternion a{0, 0, 0, 1}, b{0, 0, 1, 0};
  double h = std::sqrt(0.5);
  ExpectNear(QuaternionLerp(a, b, 0.5), {0, 0, static_cast<float>(h), static_cast<float>(h)});
  ExpectNear(QuaternionLerp(a, b, 0), a);
}

TEST(MathQuaternion, SlerpOfAQuaternionAndItsNegativeIsTheQuaternion) {
  quaternion q;
  QuaternionFromEuler(q, 0.3, -0.4, 1.1);
  quaternion minus = QuaternionScale(q, -1);
  // Both ends are the same rotation, so the shorter way has no length and the result stays q, even
  // at t = 1 where the second argument is -q. An arc of zero also has a zero sine, which must not
  // end up as a divisor.
  for (double t : {0.0, 0.25, 0.5, 1.0}) ExpectNear(QuaternionSlerp(q, minus, t), q);
}

TEST(MathQuaternion, SlerpFollowsTheArc) {
  quaternion a, b;
  QuaternionFromEuler(a, 0, 0, 0);
  QuaternionFromEuler(b, 0, 0, MathDegToRad(90));
  for (double t : {0.0, 0.25, 0.5, 1.0}) {
    quaternion expected;
    // Equal steps of t must give equal angles: 0.25 means 22.5 degrees. A normalised straight line
    // would give about 21.6 there, which is well outside the tolerance.
    QuaternionFromEuler(expected, 0, 0, MathDegToRad(90 * t));
    ExpectNear(QuaternionSlerp(a, b, t), expected);
  }
  // The shorter way: b negated gives the same rotations.
  ExpectNear(QuaternionSlerp(a, QuaternionScale(b, -1), 0.5), QuaternionSlerp(a, b, 0.5));
  // The result is not normalised: halved inputs give a short result.
  double length = Vector4Length(QuaternionSlerp(QuaternionScale(a, 0.5), QuaternionScale(b, 0.5), 0.5));
  // Halving both inputs makes their dot product 0.25 * cos(45 degrees), about 0.177, which is read
  // as an angle of about 79.8 degrees. Each weight is then about 0.652, and 0.652 times the summed
  // length of 0.924 gives 0.602.
  EXPECT_NEAR(length, 0.602, 1e-3);
}

// --- orientations and intersection -----------------------------------------

TEST(MathOrientation, InitAndTransform) {
  mathOrientation o = MathOrientationInit();
  ExpectNear(o.forward, {1, 0, 0}, 0);
  ExpectNear(o.up, {0, 1, 0}, 0);
  matrix4x4 m = Euler(0, 0, MathDegToRad(90));
  mathOrientation turned = MathOrientationTransform(o, m);
  ExpectNear(turned.forward, {0, 1, 0});
  ExpectNear(turned.up, {-1, 0, 0});
  MatrixSetTranslation(m, 0, 0, 1);  // the translation is applied, then normalised away
  turned = MathOrientationTransform(o, m);
  float h = static_cast<float>(std::sqrt(0.5));
  // The turned forward (0, 1, 0) plus the translation is (0, 1, 1), and dividing by its length
  // sqrt(2) gives the two equal parts.
  ExpectNear(turned.forward, {0, h, h});
}

TEST(MathOrientation, RotationBetweenOrientations) {
  // The up vectors are matched first, about the returned axis, and the forward angle covers what
  // is left. When the ups already agree the axis is zero. Signs follow MatrixRotationAxisAngle,
  // where -90 about x carries y onto z.
  struct Case {
    const char* what;
    mathOrientation q;
    vector3 axis;
    double upAngle, forwardAngle;
  } cases[] = {
      {"same", {{1, 0, 0}, {0, 1, 0}}, {0, 0, 0}, 0, 0},
      {"up tilted onto z", {{1, 0, 0}, {0, 0, 1}}, {1, 0, 0}, -90, 0},
      {"forward turned to -z", {{0, 0, -1}, {0, 1, 0}}, {0, 0, 0}, 0, -90},
      {"forward turned to +z", {{0, 0, 1}, {0, 1, 0}}, {0, 0, 0}, 0, 90},
  };
  mathOrientation p = MathOrientationInit();
  for (const Case& c : cases) {
    mathOrientationRotation r = MathOrientationRotation(p, c.q);
    ExpectNear(r.axis, c.axis);
    EXPECT_NEAR(r.upAngle, c.upAngle, 1e-3) << c.what;
    EXPECT_NEAR(r.forwardAngle, c.forwardAngle, 1e-3) << c.what;
  }
}

TEST(MathIntersect, LinePlaneCodes) {
  // Code 1 means one crossing point, 2 a line lying in the plane and 3 a parallel line off it; the
  // last two give a zero point. The second row shows that the line runs both ways: from the origin
  // along (1, 1, 0) it reaches x = -2 by going backwards to (-2, -2, 0).
  struct Case {
    const char* what;
    vector3 d, p, n, q;
    int32_t code;
    vector3 point;
  } cases[] = {
      {"crossing", {0, -1, 0}, {2, 10, 3}, {0, 1, 0}, {0, 4, 0}, 1, {2, 4, 3}},
      {"crossing behind the point", {1, 1, 0}, {0, 0, 0}, {1, 0, 0}, {-2, 0, 0}, 1, {-2, -2, 0}},
      {"in the plane", {1, 0, 0}, {5, 0, 5}, {0, 1, 0}, {0, 0, 0}, 2, {0, 0, 0}},
      {"parallel off the plane", {1, 0, 0}, {5, 3, 5}, {0, 1, 0}, {0, 0, 0}, 3, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Starts at a value that is not a valid code, so a call that failed to set it would be
    // noticed.
    int32_t code = -1;
    vector3 point = MathLinePlaneIntersect(c.d, c.p, c.n, c.q, code);
    EXPECT_EQ(code, c.code) << c.what;
    ExpectNear(point, c.point);
  }
}

TEST(MathModule, InitLogsItsVersion) {
  TestFolder folder({"-ver"});
  CoreStart();
  // Read while the framework is still running, so the line must have reached the file by the time
  // CoreStart returns.
  std::string log = folder.read("user/Pallwick/results.log");
  CoreStop();
  EXPECT_NE(log.find("    fwkMath - Version Alpha.0\r\n"), std::string::npos) << log;
}

}  // namespace
