/*
 * Converts script values between integer, boolean and string, and carries them between the stack
 * record and the parameter object. The ScriptValueTo* switches hold the rules for each kind. The
 * object's own reads borrow those switches by building a temporary record, except for text, which
 * goes straight to the helpers that the switches also call. The last two functions cross from one
 * form to the other and keep the value's kind.
 */
#include "fwkScriptParameter.h"

#include "fwkUtilities.h"

int32_t ScriptTextToInteger(const std::string& text) {
  int32_t value = 0;
  // The parsed number is used only on success, so whatever a failed parse leaves in value does not
  // reach the caller.
  return UtilStringToInt32(text, value) ? value : 0;
}

// The whole text must match, so the text "1" is false although the integer 1 is true.
bool ScriptTextToBoolean(const std::string& text) { return UtilUpperCase(text) == "TRUE"; }

bool ScriptValueToBoolean(const scriptValue& value) {
  switch (value.type) {
    case scriptValueInteger: return value.integer != 0;
    case scriptValueBoolean: return value.boolean != 0;
    case scriptValueString: return ScriptTextToBoolean(value.text);
    default: return false;
  }
}

int32_t ScriptValueToInteger(const scriptValue& value) {
  switch (value.type) {
    case scriptValueInteger: return value.integer;
    case scriptValueBoolean: return value.boolean ? 1 : 0;
    case scriptValueString: return ScriptTextToInteger(value.text);
    default: return 0;
  }
}

std::string ScriptValueToString(const scriptValue& value) {
  switch (value.type) {
    case scriptValueInteger: return std::to_string(value.integer);
    case scriptValueBoolean: return value.boolean ? "true" : "false";
    case scriptValueString: return value.text;
    default: return "";
  }
}

TScriptParameter TScriptParameter::CreateBoolean(bool value) {
  TScriptParameter p;
  p.kind_ = scriptValueBoolean;
  p.boolean_ = value;
  return p;
}

// kind_ needs no assignment because a new parameter already starts as an integer.
TScriptParameter TScriptParameter::CreateInteger(int32_t value) {
  TScriptParameter p;
  p.integer_ = value;
  return p;
}

TScriptParameter TScriptParameter::CreateString(const std::string& text) {
  TScriptParameter p;
  p.kind_ = scriptValueString;
  p.string_ = text;
  return p;
}

TScriptParameter TScriptParameter::CreateCopy(const TScriptParameter* other) {
  TScriptParameter p;
  p.Assign(other);
  return p;
}

// The parameter's conversions go through the stack value's table, so both
// forms can never disagree.
namespace {
scriptValue AsValue(int32_t kind, int32_t integer, bool boolean, const std::string& text) {
  scriptValue v;
  v.type = kind;
  v.integer = integer;
  v.boolean = boolean ? 1 : 0;
  v.text = text;
  return v;
}
}  // namespace

// Text is answered first because the temporary record below is given an empty string; the early
// return also spares a copy of string_.
bool TScriptParameter::AsBoolean() const {
  if (kind_ == scriptValueString) return ScriptTextToBoolean(string_);
  return ScriptValueToBoolean(AsValue(kind_, integer_, boolean_, std::string()));
}

int32_t TScriptParameter::AsInteger() const {
  if (kind_ == scriptValueString) return ScriptTextToInteger(string_);
  return ScriptValueToInteger(AsValue(kind_, integer_, boolean_, std::string()));
}

std::string TScriptParameter::AsString() const {
  if (kind_ == scriptValueString) return string_;
  return ScriptValueToString(AsValue(kind_, integer_, boolean_, std::string()));
}

// Only the field of the new kind is written. A parameter holding "abc" that is assigned the
// integer 5 still has "abc" in string_, but AsString picks by kind_ and gives "5".
void TScriptParameter::Assign(const TScriptParameter* other) {
  if (!other || other == this) return;
  kind_ = other->kind_;
  switch (kind_) {
    case scriptValueInteger: integer_ = other->AsInteger(); break;
    case scriptValueBoolean: boolean_ = other->AsBoolean(); break;
    case scriptValueString: string_ = other->AsString(); break;
    default: break;
  }
}

TScriptParameter ScriptParameterObjectCreate(const scriptValue& value) {
  switch (value.type) {
    case scriptValueBoolean: return TScriptParameter::CreateBoolean(value.boolean != 0);
    case scriptValueString: return TScriptParameter::CreateString(value.text);
    case scriptValueInteger: return TScriptParameter::CreateInteger(value.integer);
    default: return TScriptParameter::CreateInteger(0);
  }
}

scriptValue ScriptParameterFromObject(const TScriptParameter* parameter) {
  if (!parameter) return scriptValue::Integer(0);
  switch (parameter->Kind()) {
    case scriptValueBoolean: return scriptValue::Boolean(parameter->AsBoolean());
    case scriptValueString: return scriptValue::String(parameter->AsString());
    default: return scriptValue::Integer(parameter->AsInteger());
  }
}
