// The world the agent and walking tests stand in: the framework core and
// model managers on a recording GL table, the script module with the agent,
// walking and action routines, a room script whose listener records every
// event, a settable in-game clock, a seeded random source, and a body whose
// stand and walk sheets step 10 pixels a frame.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UntAction.h"
#include "UntGameAgentRoutines.h"
#include "UntGameAgents.h"
#include "UntGameLayers.h"
#include "UntGameWalk.h"
#include "fwkScript.h"
#include "fwkState.h"
#include "modelFixtures.h"
#include "routineCall.h"
#include "spriteSheetWriter.h"
#include "vmcAssembler.h"

namespace agentWorld {

struct Event {
  int32_t code;
  std::string name;
  bool operator==(const Event&) const = default;
};

inline std::vector<Event>& events() {
  static std::vector<Event> list;
  return list;
}
inline scriptID& room() {
  static scriptID id = 0;
  return id;
}
inline scriptID roomScript() { return room(); }
inline int32_t testEvent(scriptID s, threadID t) {
  events().push_back({ScriptParameterGetInteger(s, t, 1), ScriptParameterGetString(s, t, 2)});
  return 1;
}
inline uint32_t bodyPixel(int32_t, int32_t) { return 0xFF3050A0u; }

inline std::ostream& operator<<(std::ostream& out, const Event& e) { return out << e.code << " " << e.name; }

class World : public testing::Test {
 protected:
  void SetUp() override {
    events().clear();
    ScriptInit();
    ScriptAppRoutineRegister("TestEvent", testEvent);
    ActionRoutinesRegister(roomScript);
    AgentRoutinesRegister(roomScript);
    WalkRoutinesRegister();
    ActionsClear();
    WorldLayersReset();
    StateSetUpdate(worldClockState, [] {});
    at(1000);
    WorldRandomSeed(5);
    std::string bytes, error;
    ASSERT_TRUE(VmcAssemble("listener OnEvent\ncode\nmain:\n  ret\nOnEvent:\n  push $-2\n  push $-1\n"
                            "  callapp TestEvent\n  pop\n  pop\n  ret\n",
                            bytes, error))
        << error;
    world.folder.write("game/room.vmc", bytes);
    room() = ScriptLoad("room.vmc");
    ASSERT_NE(room(), 0);
    WritePicture(world.folder, "Bin/Agents/T/Body.tga", 32, 64, bodyPixel);
  }
  void TearDown() override {
    AgentsClear();
    ActionsClear();
    ScriptUnload(room());
    room() = 0;
    ScriptFinal();
    WorldLayersReset();
  }
  void at(uint32_t ms) {
    now = ms;
    StateSetTime(worldClockState, ms);
  }
  std::string sheet(const std::string& name, const SheetSpec& spec) {
    world.folder.write("game/Bin/Agents/T/" + name, SheetBuild(spec));
    return "Bin\\Agents\\T\\" + name;
  }
  // Walk sheets of three frames, each footstep (dx, dy).
  std::string walkSheet(const std::string& name, int32_t dx, int32_t dy) {
    SheetSpec spec;
    for (int32_t i = 0; i < 3; ++i)
      spec.frames.push_back(
          SheetFramePoints("Body.tga", {{"sprite", 16, 60}, {"prev", 16, 60}, {"next", 16 + dx, 60 + dy}}));
    return sheet(name, spec);
  }
  // An agent at (x, y) facing 5, with stand and head sheets for 3, 1, 5, 7
  // and walk sheets that step 10 pixels towards 4, 2, 6, 8, all given through
  // "AppAgentSetAnimation" kinds 0 to 11; its index.
  int32_t walker(const std::string& name, int32_t x, int32_t y) {
    call("AppAgentAdd", {S(name)}, 0);
    const int32_t index = AgentFind(name);
    const std::string stand =
        sheet("Stand.txt", {"1.0", "", "", {SheetFramePoints("Body.tga", {{"sprite", 16, 60}, {"HEAD", 16, 8}})}});
    const std::string head = sheet("Head.txt", {"1.0", "", "", {SheetFramePoints("Body.tga", {{"HEAD", 16, 30}})}});
    const std::string walks[4] = {walkSheet("Right.txt", 10, 0), walkSheet("Up.txt", 0, -10),
                                  walkSheet("Down.txt", 0, 10), walkSheet("Left.txt", -10, 0)};
    for (int32_t kind = 0; kind < 12; ++kind)
      call("AppAgentSetAnimation", {S(name), I(kind), S(kind < 4 ? stand : kind < 8 ? walks[kind - 4] : head)}, 0);
    AgentGet(index)->body->SetDirection(5);
    AgentMoveBy(index, x, y);
    return index;
  }
  // The result slots after a call, in slot order.
  static std::vector<scriptValue> call(const std::string& name, const std::vector<scriptValue>& args,
                                       int32_t slots) {
    std::vector<scriptValue> stack = RoutineCall(name, args, slots);
    stack.resize(static_cast<size_t>(slots));
    std::reverse(stack.begin(), stack.end());
    return stack;
  }
  static scriptValue I(int32_t v) { return scriptValue::Integer(v); }
  static scriptValue B(bool v) { return scriptValue::Boolean(v); }
  static scriptValue S(const std::string& v) { return scriptValue::String(v); }
  // Slots as text: integers as numbers, booleans as true/false, texts quoted.
  static std::string slotsText(const std::vector<scriptValue>& slots) {
    std::string text;
    for (const scriptValue& v : slots) {
      if (!text.empty()) text += " ";
      if (v.type == scriptValueBoolean) text += v.boolean ? "true" : "false";
      else if (v.type == scriptValueString) text += "\"" + v.text + "\"";
      else text += std::to_string(v.integer);
    }
    return text;
  }
  std::string log() const { return world.log(); }
  bool logHas(const std::string& line) const { return log().find("Error: " + line + "\r\n") != std::string::npos; }

  ModelWorld world;
  uint32_t now = 0;
};

}  // namespace agentWorld
