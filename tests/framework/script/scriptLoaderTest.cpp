// Loading compiled scripts: the order of the loader, its messages, files cut
// at every field, damaged counts, linking and the script table.
#include <cstring>
#include <map>

#include "scriptTestFixture.h"

namespace {

class ScriptLoader : public ScriptFixture {};

// The damage tests load their bytes under this name, because the expected messages quote it: a
// load under another name would fail the comparison even when the loader is right.
const char* const fileName = "cut.vmc";

std::string Q(const std::string& s) { return "\"" + s + "\""; }
// The tail shared by the loader's own messages about a field it could not read. The lines logged
// by object classes carry no file name and do not use it.
std::string InFile() { return " from script file " + Q(fileName) + "."; }

// A file with one object of every class, each with something in every list.
VmcWriter EveryClass() {
  VmcWriter w;
  // Two routines, so that a cut can fall before the second name while the first one is whole;
  // Governing tells these two situations apart.
  w.RoutineIndex("AppFirst");
  w.RoutineIndex("AppSecond");
  // One set that fills each level of the nested lists: a frame, its mat name and two image names.
  // An empty list would leave no marks for its elements, and their messages would go untested.
  vmcFrameSet frames;
  frames.blend = 1;
  frames.frames.push_back({"hit.mat", {"a.png", "b.png"}});
  const auto& layouts = VmcClassLayouts();
  for (const auto& layout : layouts) {
    // Each object is named after its class, such as "objButton", which is the name the camera's
    // list refers to below. The reference is used up within this round, before the next object is
    // added.
    vmcObject& o = w.Object(layout.type, std::string("obj") + layout.name);
    for (const auto& f : layout.fields)
      if (f.kind == vmcFrames) o.SetFrames(f.name, frames);
    if (layout.type == scriptObjectAnimatedTexture) o.triangles.push_back({0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1});
    if (layout.type == scriptObjectCamera) o.SetNames("objects", {"objButton"});
    if (layout.type == scriptObjectScene) o.SetNames("models", {"m1"});
    // Both the map object and the scene name a file called "fileName", which the cut test writes
    // to disk before loading. Without that file the uncut load could not be expected to stay free
    // of errors.
    if (layout.type == scriptObjectMat) o.SetString("fileName", "fileName");
    if (layout.type == scriptObjectScene) o.SetString("matFile", "fileName");
  }
  w.listenerPresent = true;
  w.code.Push(VmcInt(1));
  w.code.Ret();
  return w;
}

// The message a class logs for one of its fields (by the writer's field name).
std::string FieldMessage(int32_t type, const std::string& field, const std::string& objectName) {
  // Indexed by object type, so the fifteen entries must stay in the order of the type numbers. An
  // entry lists the fields whose message uses other words than the writer's field name: type 0
  // reports "fontFile" as "font file name", types 4 and 5 as "file name". A field that is not
  // listed is reported under its own name.
  static const std::map<std::string, std::string> renamed[scriptObjectTypeCount] = {
      {{"fontFile", "font file name"}}, {}, {}, {}, {{"fontFile", "file name"}}, {{"fontFile", "file name"}},
      {}, {}, {{"fileName", "file name"}}, {}, {}, {}, {}, {}, {}};
  std::string attribute = field;
  auto it = renamed[type].find(field);
  if (it != renamed[type].end()) attribute = it->second;
  // Taking the name by type number needs the layouts to stand in type order too.
  const std::string name = VmcClassLayouts()[type].name;
  if (type == scriptObjectPointer)
    return "ScriptFileReadObjectPointer - Unable to read object attribute " + Q(attribute) + ".";
  if (type == scriptObjectButton && field == "align")
    return "TScriptObjectButton.Read - Unable to read button object attribute \"align\" for object " + Q(objectName) +
           ".";
  std::string text = "TScriptObject" + name + ".Read - Unable to read object attribute " + Q(attribute);
  // Button messages end with the object's name, except the one for "left"; "align" was already
  // answered above because its wording differs altogether.
  if (type == scriptObjectButton && field != "left") text += " for object " + Q(objectName);
  return text + ".";
}

// What the loader logs when the file ends where the mark starts.
std::vector<std::string> ExpectedFor(const VmcWriter& w, const vmcMark& mark, int32_t codeSize) {
  // Turns the mark's text into the expected log lines. The fields of the file itself come first
  // and give a single line; what is left must be a field of an object. Exact names are compared
  // before prefixes, and the prefix "routine " keeps its space so that it cannot match
  // "routineCount".
  const std::string& what = mark.what;
  auto load = [](const std::string& text) { return "ScriptFileLoad - " + text; };
  if (what == "version") return {load("Unable to read version number" + InFile())};
  if (what == "routineCount") return {load("Unable to read app routine count" + InFile())};
  if (what.rfind("routine ", 0) == 0) return {load("Unable to read app routine " + what.substr(8) + InFile())};
  if (what == "objectCount") return {load("Unable to read object count" + InFile())};
  if (what == "listenerPresent") return {load("Unable to read listener information" + InFile())};
  if (what == "listenerAddress") return {load("Unable to read listener address information" + InFile())};
  if (what == "codeSize") return {load("Unable to read code count" + InFile())};
  if (what == "code") return {load("Unable to read " + std::to_string(codeSize) + " bytes of code" + InFile())};

  // "object I rest"
  size_t space = what.find(' ', 7);
  // The index starts after the seven characters of "object ". For "object 12 frames.frame 0 mat"
  // the index is 12 and the rest is "frames.frame 0 mat", which the branches below take apart.
  const int index = std::stoi(what.substr(7, space - 7));
  const std::string rest = what.substr(space + 1);
  const vmcObject& o = w.objects[index];
  // Property messages quote the object's name in upper case, although the file holds it as
  // written. A failed type or name is reported by index instead, since the name has not been read
  // by then.
  const std::string upper = UtilUpperCase(o.name);
  if (rest == "type") return {load("Unable to read object " + std::to_string(index) + " type" + InFile())};
  if (rest == "name") return {load("Unable to read object " + std::to_string(index) + " name" + InFile())};
  std::string first;
  // From here the class that reads the field logs a first line, and the branches find its wording.
  // Their order matters: ".frame " must be tried before a plain dot, as both occur in the marks of
  // frames, and FieldMessage takes what no branch has claimed.
  if (rest == "displayId") first = "TScriptObject.Read - Unable to read object " + Q(upper) + " display ID.";
  else if (rest == "order") first = "TScriptObject.Read - Unable to read object attribute \"order\".";
  else if (rest == "anchorLeft" || rest == "anchorRight" || rest == "anchorTop" || rest == "anchorBottom" ||
           rest == "captureMouse")
    first = "TScriptObject.Read - Unable to read object attribute " + Q(rest) + " for object " + Q(upper) + ".";
  else if (rest.find(".frame ") != std::string::npos) {
    // "<set>.frame F mat" / "imageCount" / "image M"
    size_t at = rest.find(".frame ") + 7;
    // For "frames.frame 0 image 1" the frame is "0" and the part is "image 1", which gives the
    // tail " image 1 count.". The loader words a failed image name as a count, so the test expects
    // that too.
    size_t sp = rest.find(' ', at);
    std::string frame = rest.substr(at, sp - at), part = rest.substr(sp + 1);
    std::string tail = part == "mat" ? " mat." : part == "imageCount" ? " image count." : " image " + part.substr(6) + " count.";
    first = "TScriptFrame.Read - Unable to read object frame " + frame + tail;
  } else if (rest.find('.') != std::string::npos)
    first = "ScriptFileReadFrames - Unable to read object attribute " + Q(rest.substr(rest.find('.') + 1)) + ".";
  else if (rest == "triangleCount")
    first = "ScriptFileReadTrianglesData - Unable to read object attribute \"triangleCount\".";
  else if (rest.rfind("triangle ", 0) == 0) {
    // The twelve numbers of a triangle in file order, four for each corner. The mark ends with the
    // position of the number, so "triangle 0 7" stands for "v2".
    static const char* const names[12] = {"x1", "y1", "u1", "v1", "x2", "y2", "u2", "v2", "x3", "y3", "u3", "v3"};
    int k = std::stoi(rest.substr(rest.rfind(' ') + 1));
    first = std::string("ScriptFileReadTrianglesData - Unable to read object attribute ") + Q(names[k]) + ".";
  } else if (rest == "objectsCount")
    first = "TScriptObjectCamera.Read - Unable to read object attribute \"objectCount\".";
  else if (rest.rfind("objects ", 0) == 0)
    first = "TScriptObjectCamera.Read - Unable to read object name " + rest.substr(8) + " for camera.";
  else if (rest == "modelsCount")
    first = "TScriptObjectScene.Read - Unable to read object attribute \"modelCount\".";
  else if (rest.rfind("models ", 0) == 0)
    first = "TScriptObjectScene.Read - Unable to read model name " + rest.substr(7) + " for scene.";
  else
    first = FieldMessage(o.type, rest, upper);
  // A failed property gives two lines in this order: the detail from the class, then the loader's
  // line that gives up on the object.
  return {first, load("Unable to read properties for object " + Q(upper) + InFile())};
}

bool IsCount(const std::string& what) {
  // Looks at the end of the whole mark, so nested counts such as "object 0 frames.frame 0
  // imageCount" qualify. The code size is no count in this sense: when the code is too short, the
  // message belongs to the code and not to its size.
  return what != "codeSize" && what.size() > 5 && what.compare(what.size() - 5, 5, "Count") == 0;
}

// A count read from the file is checked against the bytes left: when the
// cut leaves fewer bytes than a count announces, that count's field fails
// first. Otherwise the field at the cut fails.
const vmcMark& Governing(const std::vector<vmcMark>& marks, const std::string& bytes, const vmcMark& cut) {
  // The marks must be in file order, for the search stops at the first field that does not end
  // before the cut and takes the earliest count that fails. In EveryClass the routine count 2 lies
  // at offset 4. A cut at 8 leaves 0 bytes after it, and 2 > 0 blames the count. A cut at 17,
  // after the nine bytes of "AppFirst" with its length, leaves 9, so the second routine name is
  // blamed.
  for (const vmcMark& m : marks) {
    if (m.offset + 4 > cut.offset) break;
    if (!IsCount(m.what)) continue;
    int32_t count;
    // Copied byte by byte because names of any length come before the counts, so the offset need
    // not be aligned for an integer.
    std::memcpy(&count, bytes.data() + m.offset, 4);
    if (count > static_cast<int64_t>(cut.offset) - static_cast<int64_t>(m.offset) - 4) return m;
  }
  return cut;
}

TEST_F(ScriptLoader, EveryCutGivesThatFieldsMessage) {
  // The region map compiles its map file; give the written default name one.
  folder.write("game/fileName", MatBuild(1, 1, {{0, ""}}, {{1, 0}}));
  // The marks are taken from the build of the same version, so each version is cut at the fields
  // it really has and at its own offsets.
  for (int32_t version : {29, 20, 10, 3, 1}) {
    SCOPED_TRACE(version);
    VmcWriter w = EveryClass();
    w.version = version;
    std::vector<vmcMark> marks;
    std::string bytes;
    std::string error;
    ASSERT_TRUE(w.Build(bytes, error, &marks)) << error;
    const int32_t codeSize = static_cast<int32_t>(w.code.Bytes().size());
    for (const vmcMark& mark : marks) {
      SCOPED_TRACE(mark.what);
      // Starts a fresh stretch of the log, so that the exact comparison below sees the lines of
      // this one load.
      MarkLog();
      // The cut keeps the bytes before the mark and drops the field itself. The first mark, at
      // offset 0, therefore loads an empty file, which must fail at the version number.
      EXPECT_EQ(Load(bytes.substr(0, mark.offset), fileName), 0);
      EXPECT_EQ(Errors(), ExpectedFor(w, Governing(marks, bytes, mark), codeSize));
      // A failed load must give its table entry back; one left behind would also spoil the count
      // for the cuts that follow.
      EXPECT_EQ(ScriptCount(), 0);
    }
    MarkLog();
    // The uncut file is the control: it loads without a line, which shows that the failures above
    // came from the cuts and not from the file's contents.
    scriptID whole = Load(bytes, fileName);
    EXPECT_NE(whole, 0);
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    EXPECT_EQ(ScriptObjectCount(whole), scriptObjectTypeCount);
    ScriptUnload(whole);
  }
}

// One broken file and the complete log it must give. The bytes are a function so that a file is
// built when its case runs. An empty message list means that the file must load.
struct damagedCase {
  const char* name;
  std::function<std::string()> bytes;
  std::vector<std::string> messages;
};

// The first eight bytes of a file, up to and including the routine count; the cases append what
// follows by hand.
std::string Header(int32_t version, int32_t routines) { return ByteWriter().i32(version).i32(routines).data(); }

TEST_F(ScriptLoader, DamagedFiles) {
  const std::string f = Q(fileName);
  // Each case breaks one thing and leaves enough after it for that to be the cause. A count of
  // 1000000 routines is followed by 20 bytes, so it fails at the count and not at a name. Type 15
  // is followed by 40 zero bytes, so it is refused for its number and not for a short file.
  // Version -1 passes, since the version is refused when it is above 29.
  const damagedCase cases[] = {
      {"version 30", [] { return VmcWriter(30).Bytes(); },
       {"ScriptFileLoad - Script " + f + " uses unsupported features.  Script requires version 30.  Module supports "
        "up to 29."}},
      {"version -1 reads as old", [] { return VmcWriter(-1).Bytes(); }, {}},
      {"negative routine count", [] { return Header(29, -1); },
       {"ScriptFileLoad - Unable to read app routine count from script file " + f + "."}},
      {"routine count beyond the file", [] { return Header(29, 1000000) + std::string(20, '\0'); },
       {"ScriptFileLoad - Unable to read app routine count from script file " + f + "."}},
      {"routine name cut", [] { return Header(29, 1) + "\x05" "ab"; },
       {"ScriptFileLoad - Unable to read app routine 0 from script file " + f + "."}},
      {"object count beyond the file", [] { return Header(29, 0) + ByteWriter().i32(INT32_MAX).data(); },
       {"ScriptFileLoad - Unable to read object count from script file " + f + "."}},
      {"negative object count", [] { return Header(29, 0) + ByteWriter().i32(-5).data(); },
       {"ScriptFileLoad - Unable to read object count from script file " + f + "."}},
      {"object type 15",
       [] { return Header(29, 0) + ByteWriter().i32(1).i32(15).u8(4).bytes("Odd1").data() + std::string(40, '\0'); },
       {"ScriptFileLoad - Unrecognized object type \"15\" on object \"Odd1\" in script file " + f + "."}},
      {"object type -1", [] { return Header(29, 0) + ByteWriter().i32(1).i32(-1).u8(1).bytes("x").data(); },
       {"ScriptFileLoad - Unrecognized object type \"-1\" on object \"x\" in script file " + f + "."}},
      {"frame count beyond the file",
       [] {
         VmcWriter w;
         w.Object(scriptObjectImage, "pic");
         std::vector<vmcMark> marks;
         std::string b = w.Bytes(&marks);
         for (const auto& m : marks)
           if (m.what == "object 0 frames.frameCount") {
             // Written over the four bytes of the real count, so the file keeps its length and the
             // rest stays in place. The loader has to refuse the number before it makes room for
             // that many frames.
             std::string count = ByteWriter().i32(0x7FFFFFF0).data();
             b.replace(m.offset, 4, count);
           }
         return b;
       },
       {"ScriptFileReadFrames - Unable to read object attribute \"frameCount\".",
        "ScriptFileLoad - Unable to read properties for object \"PIC\" from script file " + f + "."}},
      {"negative image count",
       [] {
         VmcWriter w;
         vmcFrameSet fs;
         // One frame without images, so that an image count exists to be overwritten. The frame
         // count of 1 stays valid, and reading gets as far as the frame.
         fs.frames.push_back({"", {}});
         w.Object(scriptObjectImage, "pic").SetFrames("frames", fs);
         std::vector<vmcMark> marks;
         std::string b = w.Bytes(&marks);
         for (const auto& m : marks)
           if (m.what == "object 0 frames.frame 0 imageCount") b.replace(m.offset, 4, ByteWriter().i32(-3).data());
         return b;
       },
       {"TScriptFrame.Read - Unable to read object frame 0 image count.",
        "ScriptFileLoad - Unable to read properties for object \"PIC\" from script file " + f + "."}},
      {"triangle count beyond the file",
       [] {
         VmcWriter w;
         w.Object(scriptObjectAnimatedTexture, "tex");
         std::vector<vmcMark> marks;
         std::string b = w.Bytes(&marks);
         for (const auto& m : marks)
           if (m.what == "object 0 triangleCount") b.replace(m.offset, 4, ByteWriter().i32(100000000).data());
         return b;
       },
       {"ScriptFileReadTrianglesData - Unable to read object attribute \"triangleCount\".",
        "ScriptFileLoad - Unable to read properties for object \"TEX\" from script file " + f + "."}},
      {"camera name count beyond the file",
       [] {
         VmcWriter w;
         w.Object(scriptObjectCamera, "cam");
         std::vector<vmcMark> marks;
         std::string b = w.Bytes(&marks);
         for (const auto& m : marks)
           if (m.what == "object 0 objectsCount") b.replace(m.offset, 4, ByteWriter().i32(-1).data());
         return b;
       },
       {"TScriptObjectCamera.Read - Unable to read object attribute \"objectCount\".",
        "ScriptFileLoad - Unable to read properties for object \"CAM\" from script file " + f + "."}},
      {"list kind", [] {
         VmcWriter w;
         // The value is written in lower case and quoted back in upper case, so the loader changes
         // its case before comparing it with the kinds it knows.
         w.Object(scriptObjectList, "l").SetString("kind", "diagonal");
         return w.Bytes();
       },
       {"TScriptObjectList.Read - Unrecognized value \"DIAGONAL\" for object attribute \"kind\".",
        "ScriptFileLoad - Unable to read properties for object \"L\" from script file " + f + "."}},
      {"code size beyond the file",
       [] {
         VmcWriter w;
         // With the override the writer stores the given size in place of the real one, so the
         // file announces 50000000 bytes that do not follow. A size that is too large is reported
         // with the code, a negative one with the size field.
         w.codeSizeOverride = true;
         w.codeSize = 50000000;
         return w.Bytes();
       },
       {"ScriptFileLoad - Unable to read 50000000 bytes of code from script file " + f + "."}},
      {"negative code size",
       [] {
         VmcWriter w;
         w.codeSizeOverride = true;
         w.codeSize = -2;
         return w.Bytes();
       },
       {"ScriptFileLoad - Unable to read code count from script file " + f + "."}},
      {"empty routine name loads", [] { return Header(29, 1) + std::string(1, '\0') + std::string(13, '\0'); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MarkLog();
    scriptID id = Load(c.bytes(), fileName);
    EXPECT_EQ(Errors(), c.messages);
    // The result and the log must agree: an id comes back exactly when no line was expected.
    EXPECT_EQ(id != 0, c.messages.empty());
    if (id) ScriptUnload(id);
    EXPECT_EQ(ScriptCount(), 0);
  }
}

TEST_F(ScriptLoader, MissingFileAndInvalidSlot) {
  EXPECT_EQ(ScriptLoad("nothing.vmc"), 0);
  // No script has been given slot 77. The slot is checked before the file, so the line speaks of
  // the script ID although "x.vmc" does not exist either.
  EXPECT_FALSE(ScriptFileLoad(77, "x.vmc"));
  EXPECT_EQ(Errors(), (std::vector<std::string>{
                          "ScriptFileLoad - Unable to open script file \"nothing.vmc\".",
                          "ScriptFileLoad - Invalid script ID for script file \"x.vmc\"."}));
  EXPECT_EQ(ScriptCount(), 0);
}

TEST_F(ScriptLoader, VersionAndRoutineNames) {
  VmcWriter w;
  w.RoutineIndex("AppOne");
  // An empty name still takes its place in the list. Dropping it would shift the index of the
  // routines after it.
  w.RoutineIndex("");
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  EXPECT_EQ(ScriptVersionGet(id), 29);
  EXPECT_EQ(ScriptRoutineNamesGet(id), (std::vector<std::string>{"AppOne", ""}));
  EXPECT_EQ(ScriptFileNameGet(id), "test.vmc");
}

TEST_F(ScriptLoader, ZeroObjectsStillRunTheMainCode) {
  VmcWriter w;
  // The code is a single push with no return after it. Its value must still be on the main stack
  // once the load is back, which shows that the code ran and simply came to its end.
  w.code.Push(VmcInt(5));
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  EXPECT_TRUE(ScriptRootGet(id)->Children().empty());
  EXPECT_EQ(ScriptRootGet(id)->Name(), "<HIERARCHY>");  // names are upper case
  ASSERT_EQ(MainStack(id).size(), 1u);
}

TEST_F(ScriptLoader, EverythingMovesUnderTheFirstDisplay) {
  VmcWriter w;
  // The button comes before any display in the file and still ends up under D1, so the move cannot
  // happen while the objects are being read. The second display stays beside the first, directly
  // under the root.
  w.Object(scriptObjectButton, "b1").SetHeader("order", 5);
  w.Object(scriptObjectDisplay, "d1");
  w.Object(scriptObjectLabel, "l1").SetHeader("order", 1);
  w.Object(scriptObjectDisplay, "d2");
  w.Object(scriptObjectColor, "c1").SetHeader("order", 1);
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  TScriptObject* root = ScriptRootGet(id);
  TScriptObject* d1 = ScriptObjectGet(id, 1);
  ASSERT_EQ(root->Children().size(), 2u);
  EXPECT_EQ(root->Children()[0].object, d1);
  EXPECT_EQ(root->Children()[1].object->Name(), "D2");
  ASSERT_EQ(d1->Children().size(), 3u);
  // Sorted by order; the label and the colour share order 1 and keep their order.
  EXPECT_EQ(d1->Children()[0].object->Name(), "L1");
  EXPECT_EQ(d1->Children()[1].object->Name(), "C1");
  EXPECT_EQ(d1->Children()[2].object->Name(), "B1");
  EXPECT_EQ(ScriptObjectGet(id, 3)->Parent(), root);
  // Found by a lower-case name although the object is stored as "B1": the lookup ignores case.
  EXPECT_EQ(ScriptObjectFind(ScriptIndexGet(id), "b1"), ScriptObjectGet(id, 0));
  EXPECT_EQ(ScriptObjectFind(ScriptIndexGet(id), "nothing"), nullptr);
}

TEST_F(ScriptLoader, CameraViews) {
  VmcWriter w;
  w.Object(scriptObjectDisplay, "disp");
  w.Object(scriptObjectImage, "far").SetHeader("order", 9);
  w.Object(scriptObjectImage, "near").SetHeader("order", 2);
  // Names the display (its ancestor), itself, an unknown name, the images
  // and one of them twice.
  w.Object(scriptObjectCamera, "cam").SetNames("objects", {"disp", "cam", "ghost", "far", "near", "far"});
  // An empty name ends the list, so the known object after it is not added and the view stays
  // empty. An unknown name such as "ghost" above is merely skipped, without a line in the log.
  w.Object(scriptObjectCamera, "stop").SetNames("objects", {"", "far"});
  scriptID id = Load(w);
  ASSERT_NE(id, 0);
  auto* cam = static_cast<TScriptObjectCamera*>(ScriptObjectGet(id, 3));
  // Six names leave two entries: the display and the camera itself are refused with a line each,
  // the unknown name is dropped, and the second "far" adds nothing. They are sorted by order, 2
  // before 9, and not by their place in the list.
  ASSERT_EQ(cam->View().size(), 2u);
  EXPECT_EQ(cam->View()[0].object->Name(), "NEAR");
  EXPECT_EQ(cam->View()[1].object->Name(), "FAR");
  EXPECT_TRUE(ScriptObjectGet(id, 1)->ShownByCamera());
  // The refused objects do not count as shown: the page is still drawn.
  EXPECT_FALSE(ScriptObjectGet(id, 0)->ShownByCamera());
  EXPECT_FALSE(cam->ShownByCamera());
  EXPECT_TRUE(static_cast<TScriptObjectCamera*>(ScriptObjectGet(id, 4))->View().empty());
  EXPECT_EQ(Errors(), (std::vector<std::string>{
                          "TScriptObjectCamera.CameraChildAdd - Object \"DISP\" attempted to make itself a child of "
                          "its descendant \"CAM\".  Circular hirearchies not allowed.",
                          "TScriptObjectCamera.CameraChildAdd - Camera \"CAM\" attempted to make itself part of its "
                          "own view.  Circular hirearchies not allowed."}));
  // Re-ordering an object re-sorts the camera's view.
  ScriptObjectGet(id, 1)->OrderSet(0);
  // FAR now has order 0, below the 2 of NEAR, and moves to the front without the view being built
  // again by the test.
  EXPECT_EQ(cam->View()[0].object->Name(), "FAR");
}

TEST_F(ScriptLoader, TableLookupAndUnload) {
  VmcWriter w;
  scriptID a = Load(w, "a.vmc"), b = Load(w, "b.vmc"), c = Load(w, "c.vmc");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(c, 3);
  ScriptUnload(b);
  // Unloading an id that is already gone must change nothing; in particular it must not remove the
  // script that has moved into the freed position.
  ScriptUnload(b);
  // An id stays with its script while the index is just its present position. With the second of
  // three scripts gone, id 3 moves from index 2 to 1, so an index must be looked up again after
  // each unload.
  EXPECT_EQ(ScriptIndexGet(c), 1);
  EXPECT_EQ(ScriptIndexGet(b), -1);
  EXPECT_EQ(ScriptIndexGet(a), 0);
  EXPECT_EQ(ScriptIndexGet(0), -1);
  EXPECT_EQ(ScriptIndexGet(99), -1);
  scriptID d = Load(w, "d.vmc");
  // The freed id 2 is not handed out again, so an old id cannot come to mean a newer script. The
  // new script goes to the end of the table, at index 2.
  EXPECT_EQ(d, 4);
  EXPECT_EQ(ScriptIndexGet(d), 2);
  ScriptUnload(a);
  EXPECT_EQ(ScriptIndexGet(d), 1);
  EXPECT_EQ(ScriptIndexGet(c), 0);
}

TEST_F(ScriptLoader, PumpRunsBeforeEveryObjectReadAndCompile) {
  static int pumps = 0;
  // The counter is static so that the lambda can reach it without a capture. It is set back here
  // because a static keeps its value when the test is repeated in one process.
  pumps = 0;
  ScriptLoadPumpSet([] { ++pumps; });
  VmcWriter w;
  w.Object(scriptObjectColor, "a");
  w.Object(scriptObjectColor, "b");
  w.Object(scriptObjectColor, "c");
  EXPECT_NE(Load(w), 0);
  // Three objects, with one call before each is read and one before each is compiled, make 6.
  EXPECT_EQ(pumps, 6);
  // Taken out again so that loads in later tests do not call into this one.
  ScriptLoadPumpSet(nullptr);
}

}  // namespace
