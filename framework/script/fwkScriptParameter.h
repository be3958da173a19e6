// fwkScriptParameter: the values that script code handles.
//
// Two forms of the same three kinds (integer, boolean, string):
//   scriptValue       the record kept on a thread's stack by the interpreter;
//   TScriptParameter  the object that passes between script code and script
//                     objects (attribute reads return one, writes receive one).
// Both convert by one table, defined once here (ScriptValueTo*): text is true
// only when it upper-cases to "TRUE"; text is an integer only when it is an
// optional "-" and digits inside the 32-bit range, else 0; a boolean becomes
// "true" or "false". An attribute read that gives no value is an empty
// std::optional, which the interpreter treats as a fault of the thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum scriptValueType : int32_t {
  scriptValueInteger = 0,
  scriptValueBoolean = 1,
  scriptValueString = 2,
};

// The stack value of the interpreter. Only the field that the type names is
// meaningful.
struct scriptValue {
  int32_t type = scriptValueInteger;
  int32_t integer = 0;
  uint8_t boolean = 0;
  std::string text;

  static scriptValue Integer(int32_t v) {
    scriptValue r;
    r.integer = v;
    return r;
  }
  static scriptValue Boolean(bool v) {
    scriptValue r;
    r.type = scriptValueBoolean;
    r.boolean = v ? 1 : 0;
    return r;
  }
  static scriptValue String(std::string v) {
    scriptValue r;
    r.type = scriptValueString;
    r.text = std::move(v);
    return r;
  }
};

// The conversion table. A type outside 0 to 2 gives false, 0 and "".
bool ScriptValueToBoolean(const scriptValue& value);
int32_t ScriptValueToInteger(const scriptValue& value);
std::string ScriptValueToString(const scriptValue& value);
// Text to integer by the table's rule (0 for anything that is not a number).
int32_t ScriptTextToInteger(const std::string& text);
// Text to boolean by the table's rule.
bool ScriptTextToBoolean(const std::string& text);

class TScriptParameter {
 public:
  static TScriptParameter CreateBoolean(bool value);
  static TScriptParameter CreateInteger(int32_t value);
  static TScriptParameter CreateString(const std::string& text);
  // Starts as integer 0, then takes other's kind and value; none leaves it so.
  static TScriptParameter CreateCopy(const TScriptParameter* other);

  int32_t Kind() const { return kind_; }
  bool AsBoolean() const;
  int32_t AsInteger() const;
  std::string AsString() const;
  // Nothing when other is none; otherwise an exact copy of other's kind and value.
  void Assign(const TScriptParameter* other);

 private:
  int32_t kind_ = scriptValueInteger;
  int32_t integer_ = 0;
  bool boolean_ = false;
  std::string string_;
};

// A stack value as a parameter of the same kind (a type outside 0 to 2 gives
// the integer 0), and back (none gives the integer 0).
TScriptParameter ScriptParameterObjectCreate(const scriptValue& value);
scriptValue ScriptParameterFromObject(const TScriptParameter* parameter);
