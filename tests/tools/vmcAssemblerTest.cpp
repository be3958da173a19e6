// The assembler against the writer: the same script written both ways gives
// the same bytes, and sources with mistakes are refused with their line.
#include "scriptTestFixture.h"

namespace {

const char* const everything = R"(
version 29
routine AppFirst
object Display SCREEN
  width 1280
  height 720
  viewMode 1
end
object Button OK
  displayId 1
  order 4
  anchorRight 1
  captureMouse true
  left 10
  top 20
  text "Go \"now\""
  frames {
    blend 1
    frame "ok.mat" "ok.png" "ok2.png"
    frame "" "okDown.png"
  }
end
object List ITEMS
  kind "horizontal"
  cellCount 3
  cells {
    frame "" "cell.png"
  }
end
object AnimatedTexture WATER
  texture "water.png"
  triangle 0 0 0 0 64 0 64 0 0 64 0 64
end
object Camera CAM
  objects "OK" "ITEMS"
end
object Scene SCENE
  models "a" "b"
end
listener OnEvent
code
main:
  push 1
  push true
  push "text"
  mov "12a", $0
  add 1, $0
  sub $-1, $+0
  and false, $1
  or $5:2, $1
  mul 3, $0
  div -7, $0
  mod 0x10, $0
  not $1
  jne $0, 1, main
  je $0, 1, main
  jge $0, 1, main
  jl $0, 1, main
  jg $0, 1, main
  jle $0, 1, main
  call sub
  callapp AppSecond
  callapp AppFirst
  callsys SysRandom
  callsys 52
  setprop OK.text, "hello"
  setprop ITEMS.itemText, #2, "x"
  getprop ITEMS.itemData, $+1
  getprop OK.order
  setprop CAM.255, 3
  nop
  fork main
  byte 63 0
  jmp @0
  pop
  ret
sub:
  wait
  ret
OnEvent:
  ret
)";

VmcWriter SameByHand() {
  VmcWriter w(29);
  w.RoutineIndex("AppFirst");
  vmcObject& screen = w.Object(scriptObjectDisplay, "SCREEN");
  screen.Set("width", 1280);
  screen.Set("height", 720);
  screen.Set("viewMode", 1);
  vmcObject& ok = w.Object(scriptObjectButton, "OK");
  ok.displayId = 1;
  ok.order = 4;
  ok.anchorRight = 1;
  ok.captureMouse = 1;
  ok.Set("left", 10);
  ok.Set("top", 20);
  ok.SetString("text", "Go \"now\"");
  vmcFrameSet fs;
  fs.blend = 1;
  fs.frames.push_back({"ok.mat", {"ok.png", "ok2.png"}});
  fs.frames.push_back({"", {"okDown.png"}});
  ok.SetFrames("frames", fs);
  vmcObject& items = w.Object(scriptObjectList, "ITEMS");
  items.SetString("kind", "horizontal");
  items.Set("cellCount", 3);
  vmcFrameSet cells;
  cells.frames.push_back({"", {"cell.png"}});
  items.SetFrames("cells", cells);
  vmcObject& water = w.Object(scriptObjectAnimatedTexture, "WATER");
  water.SetString("texture", "water.png");
  water.triangles.push_back({0, 0, 0, 0, 64, 0, 64, 0, 0, 64, 0, 64});
  w.Object(scriptObjectCamera, "CAM").SetNames("objects", {"OK", "ITEMS"});
  w.Object(scriptObjectScene, "SCENE").SetNames("models", {"a", "b"});
  w.listenerPresent = true;
  w.listenerLabel = "OnEvent";
  VmcCode& c = w.code;
  c.Label("main");
  c.Push(VmcInt(1));
  c.Push(VmcBool(true));
  c.Push(VmcStr("text"));
  c.Arith(scriptOpMov, VmcStr("12a"), VmcVar(0));
  c.Arith(scriptOpAdd, VmcInt(1), VmcVar(0));
  c.Arith(scriptOpSub, VmcArg(1), VmcLocal(0));
  c.Arith(scriptOpAnd, VmcBool(false), VmcVar(1));
  c.Arith(scriptOpOr, VmcVarMode(5, 2), VmcVar(1));
  c.Arith(scriptOpMul, VmcInt(3), VmcVar(0));
  c.Arith(scriptOpDiv, VmcInt(-7), VmcVar(0));
  c.Arith(scriptOpMod, VmcInt(16), VmcVar(0));
  c.Not(VmcVar(1));
  for (uint8_t op : {scriptOpJne, scriptOpJe, scriptOpJge, scriptOpJl, scriptOpJg, scriptOpJle})
    c.Jump(op, VmcVar(0), VmcInt(1), "main");
  c.Call("sub");
  c.CallApp(w.RoutineIndex("AppSecond"));
  c.CallApp(w.RoutineIndex("AppFirst"));
  c.CallSys(0);
  c.CallSys(52);
  c.SetProp(1, 5, nullptr, VmcStr("hello"));
  vmcIndex two{scriptIndexImmediate, 2};
  c.SetProp(2, 5, &two, VmcStr("x"));
  vmcIndex local{scriptIndexAboveBase, 1};
  c.GetProp(2, 21, &local);
  c.GetProp(1, 255, nullptr);
  c.SetProp(4, 255, nullptr, VmcInt(3));
  c.Nop();
  c.Fork("main");
  c.Byte(63);
  c.Byte(0);
  c.Op(scriptOpJmp);
  c.AddressRaw(0);
  c.Pop();
  c.Ret();
  c.Label("sub");
  c.Wait();
  c.Ret();
  c.Label("OnEvent");
  c.Ret();
  return w;
}

TEST(VmcAssembler, SourceAndWriterGiveTheSameBytes) {
  std::string bytes, error;
  ASSERT_TRUE(VmcAssemble(everything, bytes, error)) << error;
  VmcWriter w = SameByHand();
  std::string expected = w.Bytes();
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(bytes.size(), expected.size());
  EXPECT_TRUE(bytes == expected);
}

// Each opcode of the table, written by its shapes, decodes back to the same
// fields and length by the same table, and fails when cut by a byte.
TEST(VmcCodeTable, EveryOpcodeWritesAndDecodesByItsShapes) {
  int32_t defined = 0;
  for (int32_t op = 0; op <= scriptOpcodeMask; ++op) {
    const scriptOpcodeInfo& info = scriptOpcodeTable[op];
    if (!info.mnemonic) continue;
    ++defined;
    SCOPED_TRACE(info.mnemonic);
    EXPECT_EQ(ScriptOpcodeFind(info.mnemonic), op);
    const vmcIndex index{scriptIndexAboveBase, 4};
    vmcInstruction in;
    in.opcode = static_cast<uint8_t>(op);
    in.a = VmcVar(3);
    in.b = VmcStr("text");
    in.rawAddress = true;
    in.address = 1234;
    in.number = 0x4321;
    in.object = 2;
    in.attribute = 7;
    in.index = &index;
    VmcCode code;
    code.Instruction(in);
    const std::vector<uint8_t>& bytes = code.Bytes();
    auto indexed = [](uint16_t object, uint8_t attribute) { return object == 2 && attribute == 7 ? 1 : -1; };
    scriptInstruction out;
    const int32_t size = static_cast<int32_t>(bytes.size());
    ASSERT_TRUE(ScriptInstructionDecode(scriptCodeCursor{bytes.data(), size, 0}, scriptVersionSupported, indexed, out));
    EXPECT_EQ(out.opcode, op);
    EXPECT_EQ(out.next, size);
    EXPECT_EQ(out.byte & ~scriptOpcodeMask, ScriptOpcodeVariableBits(info) & scriptOperandAVariable);
    for (scriptOperandShape shape : info.operands) {
      switch (shape) {
        case scriptShapeNone: break;
        case scriptShapeA:
        case scriptShapeAVariable: EXPECT_TRUE(out.a.variable && out.a.n == 3); break;
        case scriptShapeB: EXPECT_EQ(out.b.textLength, 4); break;
        case scriptShapeAddress: EXPECT_EQ(out.address, 1234); break;
        case scriptShapeNumber: EXPECT_EQ(out.number, 0x4321); break;
        case scriptShapeProperty: EXPECT_TRUE(out.indexed && out.index == 4 && out.attribute == 7); break;
      }
    }
    for (int32_t cut = 0; cut < size; ++cut)
      EXPECT_FALSE(
          ScriptInstructionDecode(scriptCodeCursor{bytes.data(), cut, 0}, scriptVersionSupported, indexed, out))
          << cut;
  }
  EXPECT_EQ(defined, 27);
}

TEST(VmcAssembler, OldVersionsLeaveOutNewerFields) {
  std::string v29, v3, error;
  ASSERT_TRUE(VmcAssemble("version 29\nobject Label L\n  text \"a\"\nend\n", v29, error)) << error;
  ASSERT_TRUE(VmcAssemble("version 3\nobject Label L\n  text \"a\"\nend\n", v3, error)) << error;
  // Order (4), anchors (23), alpha (9), wrap fields (4, 10) and align (14).
  EXPECT_EQ(v29.size() - v3.size(), 4u + 5u + 1u + 4u * 5u);
}

TEST(VmcAssembler, MistakesNameTheirLine) {
  struct mistake {
    const char* source;
    const char* error;
  };
  const mistake cases[] = {
      {"object Blob X\nend\n", "line 1: unknown class \"Blob\""},
      {"object Button X\n  colour 5\nend\n", "line 2: no number field \"colour\" in this class"},
      {"object Button X\n", "line 1: missing \"end\" or \"}\""},
      {"code\n  jmp nowhere\n", "line 0: undefined label \"nowhere\""},
      {"code\n  frobnicate\n", "line 2: unknown mnemonic \"frobnicate\""},
      {"code\n  push \"open\n", "line 2: unterminated string"},
      {"code\n  add 1\n", "line 2: ADD takes 2 operand(s)"},
      {"object List L\nend\ncode\n  getprop L.itemText\n", "line 4: GETPROP takes 2 operand(s)"},
      {"object Color C\nend\ncode\n  getprop C.text\n", "line 4: unknown attribute \"text\""},
      {"code\n  setprop X.order, 1\n", "line 2: unknown object \"X\""},
      {"code\na:\na:\n", "line 3: label \"a\" placed twice"},
      {"code\n  callsys SysNothing\n", "line 2: unknown built-in \"SysNothing\""},
  };
  for (const auto& c : cases) {
    std::string bytes, error;
    EXPECT_FALSE(VmcAssemble(c.source, bytes, error)) << c.source;
    EXPECT_EQ(error, c.error) << c.source;
  }
}

TEST(VmcAssembler, AttributeAndBuiltInNames) {
  EXPECT_EQ(VmcAttributeId(scriptObjectButton, true, "offsetY"), 16);
  EXPECT_EQ(VmcAttributeId(scriptObjectButton, false, "offsetY"), 12);
  EXPECT_EQ(VmcAttributeId(scriptObjectList, true, "itemUnderMouse"), 26);
  EXPECT_EQ(VmcAttributeId(scriptObjectList, false, "srcImagesColor"), 23);
  EXPECT_EQ(VmcAttributeId(scriptObjectSlider, false, "sliderSize"), 16);
  EXPECT_EQ(VmcAttributeId(scriptObjectRender, true, "order"), 255);
  EXPECT_EQ(VmcAttributeId(scriptObjectRender, true, "left"), -1);
  EXPECT_EQ(VmcAttributeName(scriptObjectPointer, false, 8), "mouseY");
  EXPECT_EQ(VmcSystemRoutineNumber("systan"), 52);
  EXPECT_EQ(VmcSystemRoutineName(24), "SysScriptEventSend");
}

class VmcAssembled : public ScriptFixture {};

TEST_F(VmcAssembled, AnAssembledPageLoads) {
  std::string bytes, error;
  ASSERT_TRUE(VmcAssemble(everything, bytes, error)) << error;
  // The main code loops on itself through its jumps; load only the objects by
  // cutting the code down to a RET.
  VmcWriter w = SameByHand();
  w.code = VmcCode();
  w.code.Label("OnEvent");
  w.code.Ret();
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  EXPECT_EQ(ScriptObjectCount(id), 6);
  auto* ok = static_cast<TScriptObjectButton*>(ScriptObjectGet(id, 1));
  EXPECT_EQ(ok->text, "Go \"now\"");
  EXPECT_EQ(ok->frames.Count(), 2);
  EXPECT_TRUE(ok->ShownByCamera());
  EXPECT_EQ(ok->Parent(), ScriptObjectGet(id, 0));
}

}  // namespace

namespace {

// Assemble, disassemble, assemble again: the same bytes.
void RoundTrip(const std::string& bytes, const std::string& what) {
  SCOPED_TRACE(what);
  std::string source, again, error;
  ASSERT_TRUE(VmcDisassemble(bytes, source, error)) << error;
  ASSERT_TRUE(VmcAssemble(source, again, error)) << error << "\n" << source;
  EXPECT_TRUE(again == bytes) << source;
}

TEST(VmcDisassembler, RoundTripsEveryClassAndOpcode) {
  std::string bytes, error;
  ASSERT_TRUE(VmcAssemble(everything, bytes, error)) << error;
  RoundTrip(bytes, "everything");
  for (int32_t version : {1, 2, 3, 7, 8, 9, 15, 21, 23, 29}) {
    VmcWriter w(version);
    for (const auto& layout : VmcClassLayouts()) {
      vmcObject& o = w.Object(layout.type, std::string("o") + layout.name);
      int k = 0;
      for (const auto& f : layout.fields) {
        ++k;
        if (f.kind == vmcI32) o.Set(f.name, -100 * k);
        if (f.kind == vmcU8) o.Set(f.name, k);
        if (f.kind == vmcStr) o.SetString(f.name, std::string("s\"\\\t\xE9") + f.name);
        if (f.kind == vmcFrames) {
          vmcFrameSet fs;
          fs.blend = 2;
          fs.memory = 3;
          fs.frames.push_back({"m", {"a", ""}});
          o.SetFrames(f.name, fs);
        }
        if (f.kind == vmcNames) o.SetNames(f.name, {"x", ""});
        if (f.kind == vmcTriangles) o.triangles.push_back({0.1f, -2.5f, 1e-7f, 3, 4, 5, 6, 7, 8, 9, 10, 123456.789f});
      }
    }
    w.code.Push(VmcStr(version < 9 ? "short" : std::string(300, 'x')));
    w.listenerPresent = true;
    w.listenerAddress = 3;  // inside the first instruction
    RoundTrip(w.Bytes(), "classes at version " + std::to_string(version));
  }
}

TEST(VmcDisassembler, RoundTripsDamagedCode) {
  VmcWriter w;
  w.RoutineIndex("same");
  w.RoutineIndex("same");  // the writer keeps one; write the table by hand below
  w.Object(scriptObjectList, "L");
  w.Object(scriptObjectColor, "has space");
  VmcCode& c = w.code;
  c.Push(VmcBoolRaw(7));
  c.Byte(2);                       // undefined opcodes
  c.Byte(scriptOpRet | 0x40);      // variable bit on an opcode without operands
  c.Push(VmcVarMode(0, -4));
  c.Push(VmcVarMode(9, 1));
  c.Op(scriptOpJmp);
  c.AddressRaw(2);                 // into the middle of the first push
  c.CallApp(9);
  c.CallSys(400);
  c.GetProp(1, 255, nullptr);      // an object name the syntax cannot write
  vmcIndex odd{7, 1};
  c.GetProp(0, 5, &odd);
  c.GetProp(5, 255, nullptr);      // no such object
  c.Op(scriptOpPush);
  c.Byte(scriptImmString);
  c.U16(100);                      // string cut by the end of the code
  RoundTrip(w.Bytes(), "damaged");
  VmcWriter none;
  none.listenerPresent = true;
  none.listenerByte = 0;
  none.listenerAddress = 77;
  RoundTrip(none.Bytes(), "listener byte 0 with an address");
}

TEST(VmcDisassembler, RefusesFilesItCannotRead) {
  std::string source, error;
  EXPECT_FALSE(VmcDisassemble("", source, error));
  VmcWriter w;
  w.Object(scriptObjectImage, "i");
  std::string bytes = w.Bytes();
  EXPECT_FALSE(VmcDisassemble(bytes.substr(0, bytes.size() - 3), source, error));
  EXPECT_FALSE(VmcDisassemble(bytes + "x", source, error));
}

}  // namespace
