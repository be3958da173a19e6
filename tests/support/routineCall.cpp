/*
 * Builds a script in memory that calls one routine, loads it under a fixed name and returns its
 * thread's stack.
 */
#include "routineCall.h"

#include "fwkDataFile.h"
#include "vmcWriter.h"

std::vector<scriptValue> RoutineCall(const std::string& name, const std::vector<scriptValue>& arguments,
                                     int32_t resultSlots) {
  VmcWriter writer;
  for (int32_t i = 0; i < resultSlots; ++i) writer.code.Push(VmcInt(0));
  // Arguments go in reverse, so argument 1 ends on top.
  for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) {
    switch (it->type) {
      case scriptValueBoolean: writer.code.Push(VmcBool(it->boolean != 0)); break;
      case scriptValueString: writer.code.Push(VmcStr(it->text)); break;
      // Any type other than boolean and string is pushed as its integer.
      default: writer.code.Push(VmcInt(it->integer)); break;
    }
  }
  writer.code.CallApp(writer.RoutineIndex(name));
  const std::string bytes = writer.Bytes();
  const std::string file = "routineCall.vmc";
  DataFileMemoryAdd(file, utilArrayByte(bytes.begin(), bytes.end()));
  scriptID id = ScriptLoad(file);
  DataFileMemoryFree(file);
  // The stack has to be fetched before the script is unloaded.
  std::vector<scriptValue> stack = ScriptThreadStackGet(id, -1);
  ScriptUnload(id);
  return stack;
}
