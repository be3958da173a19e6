// The one conversion table of script values, through both forms.
#include <gtest/gtest.h>

#include "fwkScriptParameter.h"

namespace {

// One input value with the three results it must convert to. The expected string also labels the
// row in failure messages.
struct conversionCase {
  scriptValue from;
  bool asBoolean;
  int32_t asInteger;
  std::string asString;
};

// A string is true in just the spellings "true", "True" and "TRUE"; even "1" is false, though the
// integer 2 is true. As an integer, a string must consist entirely of digits after an optional
// minus: "+5", " 5" and "12a" give 0. The range is 32-bit, so "2147483647" converts while
// "2147483648" gives 0 and is not clamped. The length does not matter, as leading zeros are
// allowed.
const conversionCase conversions[] = {
    {scriptValue::Integer(0), false, 0, "0"},
    {scriptValue::Integer(2), true, 2, "2"},
    {scriptValue::Integer(-17), true, -17, "-17"},
    {scriptValue::Integer(INT32_MIN), true, INT32_MIN, "-2147483648"},
    {scriptValue::Boolean(true), true, 1, "true"},
    {scriptValue::Boolean(false), false, 0, "false"},
    {scriptValue::String("true"), true, 0, "true"},
    {scriptValue::String("True"), true, 0, "True"},
    {scriptValue::String("TRUE"), true, 0, "TRUE"},
    {scriptValue::String("1"), false, 1, "1"},
    {scriptValue::String("T"), false, 0, "T"},
    {scriptValue::String(" true"), false, 0, " true"},
    {scriptValue::String("-17"), false, -17, "-17"},
    {scriptValue::String("-"), false, 0, "-"},
    {scriptValue::String("+5"), false, 0, "+5"},
    {scriptValue::String(" 5"), false, 0, " 5"},
    {scriptValue::String("5 "), false, 0, "5 "},
    {scriptValue::String(""), false, 0, ""},
    {scriptValue::String("12a"), false, 0, "12a"},
    {scriptValue::String("2147483647"), false, INT32_MAX, "2147483647"},
    {scriptValue::String("-2147483648"), false, INT32_MIN, "-2147483648"},
    {scriptValue::String("2147483648"), false, 0, "2147483648"},
    {scriptValue::String("-2147483649"), false, 0, "-2147483649"},
    {scriptValue::String("000000000000000000000000000012"), false, 12, "000000000000000000000000000012"},
    {scriptValue::String("99999999999999999999999999999999"), false, 0, "99999999999999999999999999999999"},
};

TEST(ScriptParameter, ValueConversionTable) {
  for (const auto& c : conversions) {
    SCOPED_TRACE(c.asString);
    EXPECT_EQ(ScriptValueToBoolean(c.from), c.asBoolean);
    EXPECT_EQ(ScriptValueToInteger(c.from), c.asInteger);
    EXPECT_EQ(ScriptValueToString(c.from), c.asString);
  }
}

// Runs the same rows through the object form and back again, so both forms must agree and neither
// direction may change the type.
TEST(ScriptParameter, ObjectConversionTableMatchesValues) {
  for (const auto& c : conversions) {
    SCOPED_TRACE(c.asString);
    TScriptParameter p = ScriptParameterObjectCreate(c.from);
    EXPECT_EQ(p.Kind(), c.from.type);
    EXPECT_EQ(p.AsBoolean(), c.asBoolean);
    EXPECT_EQ(p.AsInteger(), c.asInteger);
    EXPECT_EQ(p.AsString(), c.asString);
    scriptValue back = ScriptParameterFromObject(&p);
    EXPECT_EQ(back.type, c.from.type);
    EXPECT_EQ(ScriptValueToString(back), c.asString);
  }
}

TEST(ScriptParameter, UnknownTypesGiveNeutralValues) {
  scriptValue odd;
  // Not one of the three known types. The 5 stored beside it must not leak out: conversions give
  // false, 0 and an empty string, and the object form becomes integer 0.
  odd.type = 7;
  odd.integer = 5;
  EXPECT_FALSE(ScriptValueToBoolean(odd));
  EXPECT_EQ(ScriptValueToInteger(odd), 0);
  EXPECT_EQ(ScriptValueToString(odd), "");
  TScriptParameter p = ScriptParameterObjectCreate(odd);
  EXPECT_EQ(p.Kind(), scriptValueInteger);
  EXPECT_EQ(p.AsInteger(), 0);
  // A null object turns into integer 0, so callers need no null check of their own.
  scriptValue none = ScriptParameterFromObject(nullptr);
  EXPECT_EQ(none.type, scriptValueInteger);
  EXPECT_EQ(none.integer, 0);
}

TEST(ScriptParameter, CopyAndAssign) {
  TScriptParameter text = TScriptParameter::CreateString("abc");
  TScriptParameter copy = TScriptParameter::CreateCopy(&text);
  EXPECT_EQ(copy.Kind(), scriptValueString);
  EXPECT_EQ(copy.AsString(), "abc");

  TScriptParameter target = TScriptParameter::CreateBoolean(true);
  // Null is treated differently by the two calls: assigning it keeps the old type and value, while
  // copying it creates integer 0.
  target.Assign(nullptr);
  EXPECT_EQ(target.Kind(), scriptValueBoolean);
  EXPECT_TRUE(target.AsBoolean());
  TScriptParameter none = TScriptParameter::CreateCopy(nullptr);
  EXPECT_EQ(none.Kind(), scriptValueInteger);
  EXPECT_EQ(none.AsInteger(), 0);

  target.Assign(&text);
  EXPECT_EQ(target.Kind(), scriptValueString);
  EXPECT_EQ(target.AsString(), "abc");
  TScriptParameter number = TScriptParameter::CreateInteger(-4);
  // Assigning takes over the type as well, so the target goes from boolean to string to integer
  // and then prints "-4".
  target.Assign(&number);
  EXPECT_EQ(target.AsString(), "-4");
  EXPECT_TRUE(TScriptParameter::CreateBoolean(true).AsString() == "true");
  EXPECT_EQ(TScriptParameter::CreateBoolean(false).AsInteger(), 0);
}

}  // namespace
