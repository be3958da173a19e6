// The assembler against the writer: the same script written both ways gives
// the same bytes, and sources with mistakes are refused with their line.
#include "scriptTestFixture.h"

namespace {

// Assemble, disassemble, assemble again: the same bytes (below).
void RoundTrip(const std::string& bytes, const std::string& what);

// Object numbers follow the order of declaration, from SCREEN as 0 to SCENE as 5, and AppFirst
// takes routine number 0 because it is declared first. SameByHand repeats these statements one for
// one, so a change or a reordering here needs the same change there. Apart from the byte
// directive, the code section uses 27 mnemonics, the count that the opcode table test expects.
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

// Builds the everything script through the writer, with numbers where the source has names, so
// that a wrong lookup in the assembler shows up as different bytes. Each object reference is
// finished with before the next Object call, so nothing here depends on a reference staying valid
// while the writer grows.
VmcWriter SameByHand() {
  VmcWriter w(29);
  // Called only to enter the name: AppFirst must get number 0 before the code asks for AppSecond,
  // as the routine line does in the source. Without this call AppSecond would be entered first and
  // the numbers would swap.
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
  // The first string of a frame is its map file and the list holds its pictures, so this frame has
  // two pictures and the next has an empty map name and one picture.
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
  // The listener is given by label, not by address, so the code below has to place OnEvent for the
  // writer to resolve it.
  w.listenerLabel = "OnEvent";
  VmcCode& c = w.code;
  c.Label("main");
  c.Push(VmcInt(1));
  c.Push(VmcBool(true));
  c.Push(VmcStr("text"));
  c.Arith(scriptOpMov, VmcStr("12a"), VmcVar(0));
  c.Arith(scriptOpAdd, VmcInt(1), VmcVar(0));
  // In the source syntax $-1 is VmcArg(1) and $+0 is VmcLocal(0), while a plain $0 is VmcVar(0).
  // The sign chooses the kind of variable and is not part of a negative number.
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
  // AppSecond has no routine line in the source. Naming it in callapp is enough to add it to the
  // table, after AppFirst, and the next call finds AppFirst again by name.
  c.CallApp(w.RoutineIndex("AppSecond"));
  c.CallApp(w.RoutineIndex("AppFirst"));
  // SysRandom is built-in number 0. The next call gives its number directly, as the source does
  // with callsys 52.
  c.CallSys(0);
  c.CallSys(52);
  // Object 1 is OK and attribute 5 of a button is text. The null pointer means that the property
  // carries no index.
  c.SetProp(1, 5, nullptr, VmcStr("hello"));
  vmcIndex two{scriptIndexImmediate, 2};
  // The source writes this index as #2, an immediate value, whereas $+1 in the getprop below
  // becomes an index above the base with value 1.
  c.SetProp(2, 5, &two, VmcStr("x"));
  vmcIndex local{scriptIndexAboveBase, 1};
  c.GetProp(2, 21, &local);
  // Attribute 255 is order. The source reaches it by name here and by bare number in CAM.255 on
  // the next line, where CAM is object 4.
  c.GetProp(1, 255, nullptr);
  c.SetProp(4, 255, nullptr, VmcInt(3));
  c.Nop();
  c.Fork("main");
  c.Byte(63);
  c.Byte(0);
  // jmp @0 names an address instead of a label, so the opcode and the address are written
  // separately and no label is resolved.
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
  // Compared inside EXPECT_TRUE so that a mismatch does not print the binary contents. The size
  // comparison above gives the first hint of what differs.
  EXPECT_TRUE(bytes == expected);
}

// Each opcode of the table, written by its shapes, decodes back to the same
// fields and length by the same table, and fails when cut by a byte.
TEST(VmcCodeTable, EveryOpcodeWritesAndDecodesByItsShapes) {
  int32_t defined = 0;
  // The mask itself is a possible opcode, hence the inclusive bound. Slots without a mnemonic are
  // undefined opcodes and are passed over.
  for (int32_t op = 0; op <= scriptOpcodeMask; ++op) {
    const scriptOpcodeInfo& info = scriptOpcodeTable[op];
    if (!info.mnemonic) continue;
    ++defined;
    SCOPED_TRACE(info.mnemonic);
    EXPECT_EQ(ScriptOpcodeFind(info.mnemonic), op);
    const vmcIndex index{scriptIndexAboveBase, 4};
    // One instruction is filled with a value for each kind of operand, and the table decides which
    // of them get written. The values differ from each other, so a decoder that reads the wrong
    // field or the wrong width does not match by luck.
    vmcInstruction in;
    in.opcode = static_cast<uint8_t>(op);
    in.a = VmcVar(3);
    in.b = VmcStr("text");
    // A raw address needs no label, so a jump can be written here on its own.
    in.rawAddress = true;
    in.address = 1234;
    in.number = 0x4321;
    in.object = 2;
    in.attribute = 7;
    in.index = &index;
    VmcCode code;
    code.Instruction(in);
    const std::vector<uint8_t>& bytes = code.Bytes();
    // Tells the decoder whether a property carries an index: 1 for object 2 with attribute 7, -1
    // for any other pair. If the decoder passed on the wrong object or attribute, it would miss
    // the index and the length would no longer agree.
    auto indexed = [](uint16_t object, uint8_t attribute) { return object == 2 && attribute == 7 ? 1 : -1; };
    scriptInstruction out;
    const int32_t size = static_cast<int32_t>(bytes.size());
    ASSERT_TRUE(ScriptInstructionDecode(scriptCodeCursor{bytes.data(), size, 0}, scriptVersionSupported, indexed, out));
    EXPECT_EQ(out.opcode, op);
    EXPECT_EQ(out.next, size);
    // Above the opcode bits just the flag for a variable first operand may be set, and only where
    // the opcode has such an operand. Operand a is a variable, while b is a string, so a flag for
    // b would be wrong.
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
    // Every shorter length is tried, from 0 for empty input up to one byte less than the whole.
    // The buffer keeps all its bytes, so the length in the cursor is the only thing that can stop
    // the decoder.
    for (int32_t cut = 0; cut < size; ++cut)
      EXPECT_FALSE(
          ScriptInstructionDecode(scriptCodeCursor{bytes.data(), cut, 0}, scriptVersionSupported, indexed, out))
          << cut;
  }
  // A new opcode changes this count. It should then be added to the everything script too, so that
  // the round trip covers it.
  EXPECT_EQ(defined, 27);
}

TEST(VmcAssembler, OldVersionsLeaveOutNewerFields) {
  std::string v29, v3, error;
  // Only text is set, yet the other fields of the version still take up space with their defaults.
  // The text is the same in both files and cancels out, which leaves 4 + 5 + 1 + 20 = 30 bytes of
  // difference.
  ASSERT_TRUE(VmcAssemble("version 29\nobject Label L\n  text \"a\"\nend\n", v29, error)) << error;
  ASSERT_TRUE(VmcAssemble("version 3\nobject Label L\n  text \"a\"\nend\n", v3, error)) << error;
  // Order (4), anchors (23), alpha (9), wrap fields (4, 10) and align (14).
  EXPECT_EQ(v29.size() - v3.size(), 4u + 5u + 1u + 4u * 5u);
}

TEST(VmcAssembler, MistakesNameTheirLine) {
  // A source and the whole message expected for it. Both are plain pointers, so a message built at
  // run time must live in a string that outlasts the table.
  struct mistake {
    const char* source;
    const char* error;
  };
  // The fields appear in the order in which the message lists them, so adding or moving a label
  // field means changing this text.
  const std::string labelFields =
      "displayId, order, anchorLeft, anchorRight, anchorTop, anchorBottom, captureMouse, left, top, fontFile, "
      "color, alpha, text, visible, wrapWidth, wrapHeight, wrapLineOffset, firstLine, align";
  const std::string unknownColour =
      "line 3: unknown field colour of class TScriptObjectLabel; its fields are " + labelFields;
  const mistake cases[] = {
      {"object Blob X\nend\n",
       "line 1: unknown class \"Blob\"; the classes are Button, Color, Display, Image, Label, List, Pointer, Slider, "
       "Mat, Render, AnimatedTexture, AppObj, Camera, Scene, Model"},
      {"object Label L\n  left 1\n  colour 5\nend\n", unknownColour.c_str()},
      {"object Label L\n  left 1\n  colour \"red\"\nend\n", unknownColour.c_str()},
      {"object Button X\n", "line 1: object X has no end"},
      {"object Label A\n  left 1\nobject Label B\nend\n", "line 3: object A has no end"},
      {"object Label A\ncode\n  ret\n", "line 2: object A has no end"},
      {"object Image I\n  frames {\n    frame \"\" \"a.tga\"\n", "line 2: frame set frames of object I has no }"},
      {"object Image I\n  frames {\nend\n", "line 3: frame set frames of object I has no }"},
      {"object Label L\n  left 1 2\nend\n", "line 2: field left takes one number"},
      {"object Label L\n  left 12x\nend\n", "line 2: field left takes one number"},
      {"object Label L\n  left\nend\n", "line 2: field left takes one number"},
      {"object Label L\n  left \"3\"\nend\n", "line 2: field left takes one number"},
      {"object Label L\n  alpha 300\nend\n", "line 2: field alpha takes one number from 0 to 255"},
      {"object Label L\n  displayId -1\nend\n", "line 2: field displayId takes one number from 0 to 255"},
      {"object Label L\n  text \"a\" \"b\"\nend\n", "line 2: field text takes one string"},
      {"object Label L\n  text 5\nend\n", "line 2: field text takes one string"},
      {"object Label L\n  text \"He said \"hi\"\"\nend\n", "line 2: a quote inside a string is written as `\\\"`"},
      {"object Label L\n  text \"a\"b\nend\n", "line 2: a quote inside a string is written as `\\\"`"},
      {"object Label L\n  text hi\"\nend\n", "line 2: a quote inside a string is written as `\\\"`"},
      {"object Label L\n  text \"open\nend\n", "line 2: unterminated string"},
      {"object Label L\n  text \"ends in \\\"\nend\n", "line 2: unterminated string"},
      {"object Image I\n  frames \"a.tga\"\nend\n", "line 2: field frames takes a frame set: frames {"},
      {"object Image I\n  frames {\n    blend 256\n  }\nend\n", "line 3: blend takes one number from 0 to 255"},
      {"object Image I\n  frames {\n    frame \"\" 5\n  }\nend\n",
       "line 3: frame takes its map file and its pictures, each a string"},
      {"object Image I\n  frames {\n    picture \"a\"\n  }\nend\n", "line 3: expected blend, memory, frame or }"},
      {"object Camera C\n  objects \"A\" B\nend\n", "line 2: field objects takes strings"},
      {"object AnimatedTexture T\n  triangle 1 2 3\nend\n", "line 2: a triangle takes 12 numbers"},
      {"object AnimatedTexture T\n  triangle 1 2 3 4 5 6 7 8 9 10 11 1z\nend\n",
       "line 2: a triangle takes 12 numbers; \"1z\" is not one"},
      {"object Label L\n  end now\nend\n", "line 2: end takes nothing after it"},
      {"version\n", "line 1: version takes one number"},
      {"end\n", "line 1: unexpected \"end\"; expected version, routine, object, listener, listenerbyte or code"},
      {"code\n  ret\n  jmp nowhere\n", "line 3: undefined label \"nowhere\""},
      {"code\n  jmp later\n  jmp first\nfirst:\n  jmp later\n", "line 2: undefined label \"later\""},
      {"listener OnEvent\ncode\n  ret\n", "line 1: undefined listener label \"OnEvent\""},
      {"code\n  frobnicate\n", "line 2: unknown mnemonic \"frobnicate\""},
      {"code\n  push \"open\n", "line 2: unterminated string"},
      {"code\n  push \"a\"\"b\"\n", "line 2: a quote inside a string is written as `\\\"`"},
      {"code\n  add 1\n", "line 2: ADD takes 2 operand(s)"},
      {"object List L\nend\ncode\n  getprop L.itemText\n", "line 4: GETPROP takes 2 operand(s)"},
      {"code\n  setprop X.order, 1\n", "line 2: unknown object \"X\""},
      {"code\na:\na:\n", "line 3: label \"a\" placed twice"},
      {"code\n  jmp \"a\"\n", "line 2: expected a label, not \"a\""},
      {"code\n  callsys SysNothing\n", "line 2: unknown built-in \"SysNothing\""},
      {"code\n  callapp 65536\n", "line 2: callapp takes a routine name or a number from 0 to 65535"},
  };
  for (const auto& c : cases) {
    std::string bytes, error;
    EXPECT_FALSE(VmcAssemble(c.source, bytes, error)) << c.source;
    EXPECT_EQ(error, c.error) << c.source;
  }
  // An unknown attribute names the class and lists the attributes it has.
  std::string bytes, error;
  // Only the start of this message is compared in full. The attribute list is sampled by two
  // names, so it can grow without breaking the test.
  EXPECT_FALSE(VmcAssemble("object Color C\nend\ncode\n  getprop C.text\n", bytes, error));
  const std::string start = "line 4: unknown attribute \"text\" of class TScriptObjectColor for getprop; its attributes are ";
  EXPECT_EQ(error.substr(0, start.size()), start);
  // The flag true selects the numbering that getprop uses, matching the instruction in the source;
  // false selects that of setprop.
  EXPECT_NE(error.find(VmcAttributeName(scriptObjectColor, true, 0)), std::string::npos) << error;
  EXPECT_NE(error.find(", order"), std::string::npos) << error;
}

// Nothing is cut: every text one byte past its length field, and an object
// or routine past number 65535, is refused at its line; the largest that
// fit assemble and read back through the disassembler.
TEST(VmcAssembler, OversizeContentIsRefusedAtItsLine) {
  struct oversize {
    std::string source;
    std::string error;
  };
  // 256 is the first length that does not fit a one-byte length and 255 is the last that does.
  // Object and routine names stand without quotes in the source, so they use the bare strings.
  const std::string s256(256, 'a'), s255(255, 'a');
  const std::string long256 = "\"" + s256 + "\"";
  // The limit of a code string depends on the version: 255 bytes at version 8 and 65535 at version
  // 29, which is also what a source without a version line gets. Object texts and names stay at
  // 255 even at version 29.
  const oversize cases[] = {
      {"object Label " + s256 + "\nend\n", "line 1: the object name is 256 bytes long; it holds at most 255"},
      {"object Label L\n  text " + long256 + "\nend\n",
       "line 2: the text of field text is 256 bytes long; it holds at most 255"},
      {"object Label L\n  fontFile " + long256 + "\nend\n",
       "line 2: the text of field fontFile is 256 bytes long; it holds at most 255"},
      {"object Image I\n  frames {\n    frame " + long256 + "\n  }\nend\n",
       "line 3: the map file name is 256 bytes long; it holds at most 255"},
      {"object Image I\n  frames {\n    frame \"\" \"a\" " + long256 + "\n  }\nend\n",
       "line 3: the picture file name is 256 bytes long; it holds at most 255"},
      {"object Camera C\n  objects \"A\" " + long256 + "\nend\n",
       "line 2: a name of field objects is 256 bytes long; it holds at most 255"},
      {"routine " + s256 + "\n", "line 1: the routine name is 256 bytes long; it holds at most 255"},
      {"code\n  callapp " + s256 + "\n", "line 2: the routine name is 256 bytes long; it holds at most 255"},
      {"version 8\ncode\n  push " + long256 + "\n",
       "line 3: the string is 256 bytes long; it holds at most 255 at version 8"},
      {"code\n  push \"" + std::string(65536, 'b') + "\"\n",
       "line 2: the string is 65536 bytes long; it holds at most 65535 at version 29"},
  };
  for (const auto& c : cases) {
    std::string bytes, error;
    // Only the first 40 characters of the source are printed, because one of the cases is over
    // 65000 bytes long.
    EXPECT_FALSE(VmcAssemble(c.source, bytes, error)) << c.source.substr(0, 40);
    EXPECT_EQ(error, c.error) << c.source.substr(0, 40);
  }

  // All the short texts sit at their limit of 255 at once, and version 8 brings the code string
  // under the same limit.
  const std::string fits = "version 8\nroutine " + s255 + "\nobject Label " + s255 + "\n  text \"" + s255 +
                           "\"\nend\ncode\n  push \"" + s255 + "\"\n  callapp " + s255 + "\n";
  std::string bytes, error;
  ASSERT_TRUE(VmcAssemble(fits, bytes, error)) << error;
  RoundTrip(bytes, "the longest short strings");
  const std::string longCode = "code\n  push \"" + std::string(65535, 'b') + "\"\n";
  ASSERT_TRUE(VmcAssemble(longCode, bytes, error)) << error;
  RoundTrip(bytes, "the longest code string");
}

TEST(VmcAssembler, ObjectsAndRoutinesPastTheSixteenBitNumbersAreRefused) {
  std::string objects;
  // The bound is inclusive, so this declares 65538 objects, C0 to C65537, on two lines each.
  for (int i = 0; i <= 65537; ++i) objects += "object Color C" + std::to_string(i) + "\nend\n";
  const size_t codeLine = 2 * 65538 + 2;
  std::string bytes, error;
  // Having more than 65536 objects is allowed in itself. What is refused is an instruction that
  // names one past number 65535, as the next assembly does.
  ASSERT_TRUE(VmcAssemble(objects + "code\n  setprop C65535.left, 1\n", bytes, error)) << error;
  EXPECT_FALSE(VmcAssemble(objects + "code\n  setprop C65537.left, 1\n", bytes, error));
  EXPECT_EQ(error, "line " + std::to_string(codeLine) +
                       ": object C65537 is number 65537; instructions reach objects 0 to 65535");

  std::string routines;
  for (int i = 0; i < 65536; ++i) routines += "routine R" + std::to_string(i) + "\n";
  ASSERT_TRUE(VmcAssemble(routines + "code\n  callapp R65535\n", bytes, error)) << error;
  // R65536 is not declared, so callapp would add it as number 65536, one too many. Unlike objects,
  // routines are refused as soon as they enter the table, even when no instruction calls them, as
  // the Extra case shows.
  EXPECT_FALSE(VmcAssemble(routines + "code\n  callapp R65536\n", bytes, error));
  EXPECT_EQ(error, "line 65538: routine R65536 would be number 65536; callapp reaches routines 0 to 65535");
  EXPECT_FALSE(VmcAssemble(routines + "routine Extra\n", bytes, error));
  EXPECT_EQ(error, "line 65537: routine Extra would be number 65536; callapp reaches routines 0 to 65535");
}

// The writer itself refuses what does not fit instead of cutting it.
TEST(VmcWriterTest, TextsLongerThanTheirFieldFailTheBuild) {
  // The writer knows no source lines, so its message gives the object's number and the field
  // instead. The failure is expected from Build, after the long text has been handed over.
  VmcWriter names;
  names.Object(scriptObjectLabel, std::string(256, 'n'));
  std::string bytes, error;
  EXPECT_FALSE(names.Build(bytes, error));
  EXPECT_EQ(error, "object 0 name: 256 bytes do not fit in a short string (255)");

  VmcWriter text;
  text.Object(scriptObjectLabel, "L").SetString("text", std::string(300, 't'));
  EXPECT_FALSE(text.Build(bytes, error));
  EXPECT_EQ(error, "object 0 text: 300 bytes do not fit in a short string (255)");

  // Version 8 matters here: at version 29 a code string of 256 bytes would fit.
  VmcWriter code(8);
  code.code.Push(VmcStr(std::string(256, 'c')));
  EXPECT_FALSE(code.Build(bytes, error));
  EXPECT_EQ(error, "a code string: 256 bytes do not fit in 255");
}

// Inside strings only \\, \", \n, \t and \xHH are escapes: a content path
// written with single backslashes gives the bytes of its doubled form.
TEST(VmcAssembler, SingleBackslashesInPathsStayBackslashes) {
  // Puts the path both in a frame and in a push, so that strings in objects and strings in code
  // are held to the same escape rules.
  auto page = [](const std::string& path) {
    return "object Image I\n  frames {\n    frame \"\" \"" + path + "\"\n  }\nend\ncode\n  push \"" + path +
           "\"\n  ret\n";
  };
  std::string single, doubled, error;
  // None of the folder names starts with a small n or t, or with x and two hex digits. Such a name
  // after a single backslash would be read as an escape and would need the doubled form.
  ASSERT_TRUE(VmcAssemble(page("Bin\\Interface\\Mine\\Images\\Picture.bmp"), single, error)) << error;
  ASSERT_TRUE(VmcAssemble(page("Bin\\\\Interface\\\\Mine\\\\Images\\\\Picture.bmp"), doubled, error)) << error;
  EXPECT_TRUE(single == doubled);
  EXPECT_NE(single.find("Bin\\Interface\\Mine\\Images\\Picture.bmp"), std::string::npos);

  struct escape {
    const char* written;
    const char* text;
  };
  // An escape that is not complete or not known stays as written, backslash included: \xZZ, \x4
  // and \q come through unchanged. \x takes exactly two digits, so a\x41b gives aAb although b is
  // a hex digit as well.
  const escape escapes[] = {
      {"a\\\\b", "a\\b"},    {"a\\\"b", "a\"b"},   {"a\\nb", "a\nb"},     {"a\\tb", "a\tb"},
      {"a\\x41b", "aAb"},    {"a\\xZZ", "a\\xZZ"}, {"a\\x4", "a\\x4"},    {"a\\qb", "a\\qb"},
      {"C:\\Games\\", "C:\\Games\\"}, {"\\", "\\"},
  };
  for (const escape& e : escapes) {
    SCOPED_TRACE(e.written);
    std::string viaSource, error2;
    // "\\" alone at the end would escape the closing quote: such a text ends in \\ instead.
    std::string written = e.written;
    if (written.back() == '\\') written += '\\';
    ASSERT_TRUE(VmcAssemble("code\n  push \"" + written + "\"\n", viaSource, error2)) << error2;
    // Neither the source nor this writer names a version, so the comparison relies on both having
    // the same default.
    VmcWriter w;
    w.code.Push(VmcStr(e.text));
    EXPECT_TRUE(viaSource == w.Bytes());
  }
}

TEST(VmcAssembler, ReportsTheRoutinesItNamesWithTheirLines) {
  std::vector<vmcRoutineUse> uses;
  std::string bytes, error;
  ASSERT_TRUE(VmcAssemble("routine AppFirst\ncode\n  callapp AppLog\n  callapp 3\n  callapp AppLog\n", bytes,
                          error, &uses))
      << error;
  ASSERT_EQ(uses.size(), 3u);
  EXPECT_EQ(uses[0].name, "AppFirst");
  EXPECT_EQ(uses[0].line, 1);
  EXPECT_EQ(uses[1].name, "AppLog");
  EXPECT_EQ(uses[1].line, 3);
  EXPECT_EQ(uses[2].line, 5);
}

TEST(VmcAssembler, AttributeAndBuiltInNames) {
  // Reading and writing number their attributes separately, so the same name can have two numbers:
  // offsetY of a button is 16 for getprop and 12 for setprop. These numbers go into the
  // instructions, so changing one alters what existing scripts mean.
  EXPECT_EQ(VmcAttributeId(scriptObjectButton, true, "offsetY"), 16);
  EXPECT_EQ(VmcAttributeId(scriptObjectButton, false, "offsetY"), 12);
  EXPECT_EQ(VmcAttributeId(scriptObjectList, true, "itemUnderMouse"), 26);
  EXPECT_EQ(VmcAttributeId(scriptObjectList, false, "srcImagesColor"), 23);
  EXPECT_EQ(VmcAttributeId(scriptObjectSlider, false, "sliderSize"), 16);
  // order is 255 here as it is for the button in the script above, while a name that the class
  // lacks gives -1.
  EXPECT_EQ(VmcAttributeId(scriptObjectRender, true, "order"), 255);
  EXPECT_EQ(VmcAttributeId(scriptObjectRender, true, "left"), -1);
  EXPECT_EQ(VmcAttributeName(scriptObjectPointer, false, 8), "mouseY");
  // Built-in names are found without regard to case.
  EXPECT_EQ(VmcSystemRoutineNumber("systan"), 52);
  EXPECT_EQ(VmcSystemRoutineName(24), "SysScriptEventSend");
}

// Adds nothing to the fixture; it gives the loading test a suite name of its own.
class VmcAssembled : public ScriptFixture {};

TEST_F(VmcAssembled, AnAssembledPageLoads) {
  std::string bytes, error;
  ASSERT_TRUE(VmcAssemble(everything, bytes, error)) << error;
  // The main code loops on itself through its jumps; load only the objects by
  // cutting the code down to a RET.
  VmcWriter w = SameByHand();
  // Only the code is replaced. The writer still names OnEvent as its listener, so the new code has
  // to place that label again, and its single RET serves both as the main code and as the
  // listener.
  w.code = VmcCode();
  w.code.Label("OnEvent");
  w.code.Ret();
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  EXPECT_EQ(ScriptObjectCount(id), 6);
  // The cast is not checked at run time. It relies on OK being the second object declared, and so
  // number 1.
  auto* ok = static_cast<TScriptObjectButton*>(ScriptObjectGet(id, 1));
  EXPECT_EQ(ok->text, "Go \"now\"");
  EXPECT_EQ(ok->frames.Count(), 2);
  // True because CAM lists OK among its objects, which ties the name in the camera to the loaded
  // button.
  EXPECT_TRUE(ok->ShownByCamera());
  // OK has displayId 1 and SCREEN, object 0, is the only display, so the button must end up under
  // it.
  EXPECT_EQ(ok->Parent(), ScriptObjectGet(id, 0));
}

}  // namespace

namespace {

// Assemble, disassemble, assemble again: the same bytes.
void RoundTrip(const std::string& bytes, const std::string& what) {
  // A failed ASSERT below leaves only this helper and the calling test goes on, so the trace is
  // what tells which of several round trips went wrong. Bytes are compared, not source text, since
  // the disassembler may lay out the same script differently from its author.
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
    // Taking the classes and fields from the layout table means that a new one is covered without
    // a change here, unless it brings a new kind of field.
    for (const auto& layout : VmcClassLayouts()) {
      vmcObject& o = w.Object(layout.type, std::string("o") + layout.name);
      // Counts the fields so that neighbours get different values and a swapped pair is noticed. A
      // third field gets -300 as a 32-bit number or 3 as a byte.
      int k = 0;
      for (const auto& f : layout.fields) {
        ++k;
        if (f.kind == vmcI32) o.Set(f.name, -100 * k);
        if (f.kind == vmcU8) o.Set(f.name, k);
        // The quote, backslash, tab and byte 0xE9 force the disassembler to escape. The literal
        // ends right after \xE9 because C++ would otherwise take following hex letters into the
        // escape.
        if (f.kind == vmcStr) o.SetString(f.name, std::string("s\"\\\t\xE9") + f.name);
        if (f.kind == vmcFrames) {
          vmcFrameSet fs;
          fs.blend = 2;
          fs.memory = 3;
          // The empty picture name must survive as an entry of its own, not vanish from the list;
          // the empty name in SetNames below tests the same.
          fs.frames.push_back({"m", {"a", ""}});
          o.SetFrames(f.name, fs);
        }
        if (f.kind == vmcNames) o.SetNames(f.name, {"x", ""});
        // Values such as 0.1f and 1e-7f come back bit for bit only if the disassembler prints
        // enough digits, and 123456.789f needs many on both sides of the point.
        if (f.kind == vmcTriangles) o.triangles.push_back({0.1f, -2.5f, 1e-7f, 3, 4, 5, 6, 7, 8, 9, 10, 123456.789f});
      }
    }
    // 300 bytes need the longer length field of code strings, which versions before 9 lack, so
    // those get a short text.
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
  // A boolean byte that is neither 0 nor 1. Written out as plain true it would come back as
  // another byte, so the source has to keep the 7.
  c.Push(VmcBoolRaw(7));
  c.Byte(2);                       // undefined opcodes
  c.Byte(scriptOpRet | 0x40);      // variable bit on an opcode without operands
  c.Push(VmcVarMode(0, -4));
  c.Push(VmcVarMode(9, 1));
  c.Op(scriptOpJmp);
  c.AddressRaw(2);                 // into the middle of the first push
  // The table holds a single routine, so number 9 has no name and must be written as a number.
  c.CallApp(9);
  c.CallSys(400);
  c.GetProp(1, 255, nullptr);      // an object name the syntax cannot write
  vmcIndex odd{7, 1};
  c.GetProp(0, 5, &odd);
  c.GetProp(5, 255, nullptr);      // no such object
  // This has to stay last: the string claims 100 bytes, and anything written after it would be
  // taken as its text.
  c.Op(scriptOpPush);
  c.Byte(scriptImmString);
  c.U16(100);                      // string cut by the end of the code
  RoundTrip(w.Bytes(), "damaged");
  // A script without objects or code, whose listener address 77 lies past the end of the code.
  // Both the 0 byte and the address must be kept, though no label can stand there.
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
  // Cutting three bytes from the end leaves the file too short for what it declares, and the extra
  // byte below shows that the reader must also use up the whole file.
  EXPECT_FALSE(VmcDisassemble(bytes.substr(0, bytes.size() - 3), source, error));
  EXPECT_FALSE(VmcDisassemble(bytes + "x", source, error));
}

}  // namespace
