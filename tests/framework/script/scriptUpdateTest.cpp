// The per-frame update: ticks on a fake clock, the mouse machine fed with
// "Select Item" presses and releases through the input module, the exact
// (code, name) events the listener reports through an application routine,
// the handled flags, and the other threads. Pages are colour rectangles and
// region maps, so nothing needs a window.
#include <algorithm>

#include "fwkFont.h"
#include "fwkGraphics.h"
#include "fwkImage.h"
#include "fwkInput.h"
#include "fwkModel.h"
#include "glRecorder.h"
#include "modelFixtures.h"
#include "platform.h"
#include "platformInput.h"
#include "scriptTestFixture.h"

namespace {

using event = std::pair<int32_t, std::string>;
std::vector<event> recorded;
// Set by a test: the listener routine unloads this script on this code.
scriptID unloadOn = 0;
int32_t unloadCode = 0;

int32_t Record(scriptID script, threadID thread) {
  const int32_t code = ScriptParameterGetInteger(script, thread, 1);
  recorded.emplace_back(code, ScriptParameterGetString(script, thread, 2));
  if (unloadOn != 0 && code == unloadCode) ScriptUnload(unloadOn);
  return 1;
}

// The listener: push the name and the code, call AppRecord, pop them. A
// listener "wait" variant waits after recording a press.
const char* const listenerCode = R"(
listener OnEvent
code
  ret
OnEvent:
  push $-2
  push $-1
  callapp AppRecord
  pop
  pop
  ret
)";

const char* const waitingListenerCode = R"(
listener OnEvent
code
  ret
OnEvent:
  push $-2
  push $-1
  callapp AppRecord
  pop
  pop
  jne $-1, -3, done
  wait
done:
  ret
)";

// Two colour rectangles side by side: A at (100, 100)-(300, 200), B at
// (400, 100)-(600, 200).
const char* const twoRectangles = R"(
object Color A
  left 100
  top 100
  width 200
  height 100
end
object Color B
  left 400
  top 100
  width 200
  height 100
end
)";

std::string Rect(const std::string& name, int left, int top, int width, int height, bool capture = false) {
  return "object Color " + name + "\n  left " + std::to_string(left) + "\n  top " + std::to_string(top) +
         "\n  width " + std::to_string(width) + "\n  height " + std::to_string(height) +
         (capture ? "\n  captureMouse 1" : "") + "\nend\n";
}

// A .mat file: entries (colour, name) and runs of (length, entry).
std::string MatBytes(int32_t width, int32_t height, const std::vector<std::string>& names,
                     const std::vector<std::pair<uint16_t, uint8_t>>& runs) {
  ByteWriter out;
  out.bytes("MAT").u8(1).u8(0).u32(static_cast<uint32_t>(width)).u32(static_cast<uint32_t>(height));
  out.u8(static_cast<uint8_t>(names.size()));
  for (size_t i = 0; i < names.size(); ++i)
    out.u32(static_cast<uint32_t>(i)).u8(static_cast<uint8_t>(names[i].size())).bytes(names[i]);
  for (const auto& run : runs) out.u16(run.first).u8(run.second);
  return out.data();
}

class ScriptUpdateTest : public ScriptFixture {
 protected:
  void SetUp() override {
    PlatformTestSetTickSource([this] { return tick; });
    ScriptFixture::SetUp();
    InputInit();
    PlatformInputTestSetWindow(window, PlatformRect{0, 0, 1280, 720});
    set = InputSetGetMenu();
    InputSetActivate(set);
    ScriptAppRoutineRegister("AppRecord", Record);
    recorded.clear();
    unloadOn = 0;
  }
  void TearDown() override {
    ScriptFinal();
    InputFinal();
    PlatformInputTestReset();
    CoreStop();
    PlatformTestSetTickSource({});
  }

  scriptID Page(const std::string& objects, const std::string& code = listenerCode,
               const std::string& name = "page.vmc") {
    std::string bytes, error;
    EXPECT_TRUE(VmcAssemble(objects + code, bytes, error)) << error;
    scriptID id = Load(bytes, name);
    EXPECT_NE(id, 0) << (Errors().empty() ? "" : Errors().front());
    return id;
  }

  void Mouse(PlatformMouseKind kind, uint8_t button, int32_t x = 0, int32_t y = 0) {
    PlatformMouseMessage m;
    m.kind = kind;
    m.window = window;
    m.button = button;
    m.x = x;
    m.y = y;
    InputProcessMessage(m);
  }
  void MoveTo(int32_t x, int32_t y) { Mouse(PlatformMouseKind::Move, 0, x, y); }
  void LeftDown() { Mouse(PlatformMouseKind::ButtonDown, PlatformMouseLeft); }
  void LeftUp() { Mouse(PlatformMouseKind::ButtonUp, PlatformMouseLeft); }
  void RightDown() { Mouse(PlatformMouseKind::ButtonDown, PlatformMouseRight); }
  void RightUp() { Mouse(PlatformMouseKind::ButtonUp, PlatformMouseRight); }

  // One frame as the game runs it: the scripts update, then the game takes
  // the action events; their handled flags are kept for the test.
  void Frame(std::initializer_list<scriptID> ids) {
    for (scriptID id : ids) ScriptUpdate(id);
    handled.clear();
    for (const inputEvent& e : InputActionEventsTake(set)) handled.push_back(e.handled);
  }
  void Frame(scriptID id) { Frame({id}); }

  // The events recorded since the last call, without the ticks.
  std::vector<event> Events() {
    std::vector<event> out;
    for (const event& e : recorded)
      if (e.first != scriptEventTick) out.push_back(e);
    recorded.clear();
    return out;
  }
  int32_t TickCount(const std::string& name) {
    int32_t n = 0;
    for (const event& e : recorded) n += e.first == scriptEventTick && e.second == name;
    return n;
  }

  uint32_t tick = 5000;
  int window = 4;
  int32_t set = 0;
  std::vector<uint8_t> handled;
};

// --- the mouse ---------------------------------------------------------------

TEST_F(ScriptUpdateTest, PressAndReleaseInOneFrame) {
  scriptID id = Page(twoRectangles);
  MoveTo(150, 150);
  LeftDown();
  LeftUp();
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-5, "A"}, {-3, "A"}, {-4, "A"}}));
  EXPECT_EQ(handled, (std::vector<uint8_t>{1, 1}));
}

TEST_F(ScriptUpdateTest, ReleaseElsewhereIsLeftForTheGame) {
  scriptID id = Page(twoRectangles);
  MoveTo(150, 150);
  LeftDown();
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-5, "A"}, {-3, "A"}}));
  EXPECT_EQ(handled, (std::vector<uint8_t>{1}));
  MoveTo(450, 150);
  LeftUp();
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-6, "A"}, {-11, "A"}, {-5, "B"}}));
  EXPECT_EQ(handled, (std::vector<uint8_t>{0}));
}

TEST_F(ScriptUpdateTest, WhileHeldOnlyThePressedObjectIsUnderTheMouse) {
  scriptID id = Page(twoRectangles);
  MoveTo(150, 150);
  LeftDown();
  Frame(id);
  Events();
  MoveTo(450, 150);
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-6, "A"}}));
  MoveTo(460, 160);
  Frame(id);
  EXPECT_TRUE(Events().empty());
  MoveTo(160, 160);
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-5, "A"}}));
  LeftUp();
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-4, "A"}}));
  EXPECT_EQ(handled, (std::vector<uint8_t>{1}));
}

TEST_F(ScriptUpdateTest, MovesWithinAnObjectAndBetweenObjects) {
  scriptID id = Page(twoRectangles);
  MoveTo(150, 150);
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-5, "A"}}));
  Frame(id);  // no move: nothing
  EXPECT_TRUE(Events().empty());
  MoveTo(151, 150);
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-7, "A"}}));
  MoveTo(450, 150);
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-6, "A"}, {-5, "B"}}));
  MoveTo(350, 150);  // between them
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-6, "B"}}));
}

TEST_F(ScriptUpdateTest, CaptureKeepsThePressedObjectUnderTheMouse) {
  scriptID id = Page(Rect("A", 100, 100, 200, 100, true) + Rect("B", 400, 100, 200, 100));
  MoveTo(150, 150);
  LeftDown();
  Frame(id);
  Events();
  MoveTo(450, 150);
  LeftUp();
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-7, "A"}, {-4, "A"}, {-6, "A"}, {-5, "B"}}));
  EXPECT_EQ(handled, (std::vector<uint8_t>{1}));
}

TEST_F(ScriptUpdateTest, RightButtonGivesItsOwnCodes) {
  scriptID id = Page(twoRectangles);
  MoveTo(450, 150);
  RightDown();
  RightUp();
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-5, "B"}, {-8, "B"}, {-9, "B"}}));
  EXPECT_EQ(handled, (std::vector<uint8_t>{1, 1}));
  // The mouse is read once per update: press here, move and release there.
  RightDown();
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-8, "B"}}));
  MoveTo(150, 150);
  RightUp();
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-6, "B"}, {-12, "B"}, {-5, "A"}}));
  EXPECT_EQ(handled, (std::vector<uint8_t>{0}));
}

TEST_F(ScriptUpdateTest, APressOnNothingIsNotHandled) {
  scriptID id = Page(twoRectangles);
  MoveTo(700, 500);
  LeftDown();
  LeftUp();
  Frame(id);
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(handled, (std::vector<uint8_t>{0, 0}));
}

TEST_F(ScriptUpdateTest, AnEmptyEventNameIsNotDelivered) {
  VmcWriter w;
  vmcObject& o = w.Object(scriptObjectColor, "");
  o.Set("left", 0);
  o.Set("top", 0);
  o.Set("width", 100);
  o.Set("height", 100);
  VmcWriter page;
  page.objects = w.objects;
  page.listenerPresent = true;
  page.listenerLabel = "OnEvent";
  page.code.Ret();
  page.code.Label("OnEvent");
  page.code.Push(VmcArg(2));
  page.code.Push(VmcArg(1));
  page.code.CallApp(page.RoutineIndex("AppRecord"));
  page.code.Pop();
  page.code.Pop();
  page.code.Ret();
  scriptID id = Load(page);
  ASSERT_NE(id, 0);
  MoveTo(50, 50);
  LeftDown();
  LeftUp();
  Frame(id);
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(handled, (std::vector<uint8_t>{0, 0}));
}

TEST_F(ScriptUpdateTest, ALaterScriptSkipsWhatAnEarlierOneTook) {
  scriptID first = Page(Rect("TOP", 100, 100, 200, 100), listenerCode, "first.vmc");
  scriptID second = Page(Rect("BELOW", 0, 0, 1280, 720), listenerCode, "second.vmc");
  MoveTo(150, 150);
  Frame({first, second});
  Events();
  LeftDown();
  LeftUp();
  Frame({first, second});
  EXPECT_EQ(Events(), (std::vector<event>{{-3, "TOP"}, {-4, "TOP"}}));
  EXPECT_EQ(handled, (std::vector<uint8_t>{1, 1}));
  MoveTo(700, 500);  // outside the first page's object
  Frame({first, second});
  Events();
  LeftDown();
  LeftUp();
  Frame({first, second});
  EXPECT_EQ(Events(), (std::vector<event>{{-3, "BELOW"}, {-4, "BELOW"}}));
}

TEST_F(ScriptUpdateTest, RegionMapEventsCarryTheRegionName) {
  // 100 x 20 map at (200, 300): DOOR on the left half, an unnamed entry in
  // the middle, TRANSPARENT on the right.
  std::vector<std::pair<uint16_t, uint8_t>> runs;
  for (int row = 0; row < 20; ++row) runs.insert(runs.end(), {{40, 0}, {20, 1}, {40, 2}});
  folder.write("game/room.mat", MatBytes(100, 20, {"Door", "", "transparent"}, runs));
  scriptID id = Page(Rect("FLOOR", 0, 0, 1280, 720) +
                     "object Mat HOTSPOTS\n  left 200\n  top 300\n  enabled 1\n  fileName \"room.mat\"\nend\n");
  ASSERT_NE(id, 0);
  MoveTo(210, 305);
  LeftDown();
  LeftUp();
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-5, "DOOR"}, {-3, "DOOR"}, {-4, "DOOR"}}));
  MoveTo(250, 305);  // the unnamed entry: the object's own name
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-6, "DOOR"}, {-5, "HOTSPOTS"}}));
  MoveTo(290, 305);  // transparent: the colour below
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-6, "HOTSPOTS"}, {-5, "FLOOR"}}));
}

// --- listener and main thread -----------------------------------------------

TEST_F(ScriptUpdateTest, AWaitingMainThreadIsOnlyResumed) {
  scriptID id = Page(twoRectangles, R"(
listener OnEvent
code
  wait
  ret
OnEvent:
  push $-2
  push $-1
  callapp AppRecord
  pop
  pop
  ret
)");
  ASSERT_TRUE(ScriptIsWaiting(id));
  MoveTo(150, 150);
  LeftDown();
  Frame(id);
  EXPECT_TRUE(recorded.empty());  // no tick, no mouse
  EXPECT_FALSE(ScriptIsWaiting(id));
  EXPECT_EQ(handled, (std::vector<uint8_t>{0}));
  ScriptEventSend(id, 3, "x");
  ASSERT_EQ(recorded.size(), 1u);
  recorded.clear();
  Frame(id);
  EXPECT_EQ(TickCount("A"), 1);
  EXPECT_EQ(Events(), (std::vector<event>{{-5, "A"}}));
}

TEST_F(ScriptUpdateTest, AListenerThatWaitsDropsTheRestOfTheStep) {
  scriptID id = Page(twoRectangles, waitingListenerCode);
  MoveTo(150, 150);
  Frame(id);
  Events();
  LeftDown();
  LeftUp();
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-3, "A"}}));
  EXPECT_TRUE(ScriptIsWaiting(id));
  // Both were "delivered" as far as the machine knows.
  EXPECT_EQ(handled, (std::vector<uint8_t>{1, 1}));
  tick += 100;
  Frame(id);  // resumes only
  EXPECT_TRUE(recorded.empty());
  Frame(id);
  EXPECT_EQ(TickCount("A"), 1);
}

TEST_F(ScriptUpdateTest, AListenerMayUnloadItsScript) {
  scriptID id = Page(twoRectangles);
  unloadOn = id;
  unloadCode = -3;
  MoveTo(150, 150);
  LeftDown();
  LeftUp();
  Frame(id);
  EXPECT_EQ(ScriptIndexGet(id), -1);
  EXPECT_EQ(Events(), (std::vector<event>{{-5, "A"}, {-3, "A"}}));
  Frame(id);  // gone: nothing
}

TEST_F(ScriptUpdateTest, ATickListenerMayUnloadItsScript) {
  scriptID id = Page(twoRectangles);
  unloadOn = id;
  unloadCode = -1;
  Frame(id);
  EXPECT_EQ(ScriptIndexGet(id), -1);
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0], (event{-1, "A"}));
}

TEST_F(ScriptUpdateTest, NothingHappensWhileTheStateIsPaused) {
  StateSetUpdate(1, [] {});
  StateChange(1);
  scriptID id = Page(twoRectangles + std::string(R"(
listener OnEvent
code
  fork child
  ret
child:
  ret
OnEvent:
  push $-2
  push $-1
  callapp AppRecord
  pop
  pop
  ret
)"), "");
  StatePause();
  MoveTo(150, 150);
  LeftDown();
  Frame(id);
  EXPECT_TRUE(recorded.empty());
  EXPECT_EQ(ScriptThreadCount(id), 2);
  StateResume();
  Frame(id);
  EXPECT_EQ(TickCount("A"), 1);
  EXPECT_EQ(ScriptThreadCount(id), 1);
}

TEST_F(ScriptUpdateTest, AThreadThatWaitsStaysForTheNextPass) {
  // The forked thread waits at its first run, then ends: it stays one pass
  // and goes at the next.
  scriptID id = Page(twoRectangles + std::string(R"(
listener OnEvent
code
  fork idle
  wait
  ret
idle:
  ret
OnEvent:
  ret
)"), "");
  ASSERT_EQ(ScriptThreadCount(id), 2);
  Frame(id);
  ASSERT_EQ(ScriptThreadCount(id), 2);
  Frame(id);
  EXPECT_EQ(ScriptThreadCount(id), 1);
}

// --- the tick ------------------------------------------------------------------

TEST_F(ScriptUpdateTest, TicksAreMoreThan33msApart) {
  scriptID id = Page(twoRectangles);
  Frame(id);  // the first update ticks at once
  EXPECT_EQ(TickCount("A"), 1);
  EXPECT_EQ(TickCount("B"), 1);
  recorded.clear();
  tick += 20;
  Frame(id);
  EXPECT_EQ(TickCount("A"), 0);
  tick += 13;  // 33 ms: not more than the interval
  Frame(id);
  EXPECT_EQ(TickCount("A"), 0);
  tick += 1;  // 34 ms
  Frame(id);
  EXPECT_EQ(TickCount("A"), 1);
  recorded.clear();
  tick += 500;  // a long frame gives one tick, not fifteen
  Frame(id);
  EXPECT_EQ(TickCount("A"), 1);
}

TEST_F(ScriptUpdateTest, TicksGoOnAcrossTheWrapOfTheTickCount) {
  tick = 0xFFFFFFF0u;
  scriptID id = Page(twoRectangles);
  Frame(id);
  EXPECT_EQ(TickCount("A"), 1);
  recorded.clear();
  tick = 0x00000011u;  // 33 ms later, past the wrap
  Frame(id);
  EXPECT_EQ(TickCount("A"), 0);
  tick = 0x00000012u;  // 34 ms
  Frame(id);
  EXPECT_EQ(TickCount("A"), 1);
  recorded.clear();
  tick = 0x00000020u;
  Frame(id);
  EXPECT_EQ(TickCount("A"), 0);
}

TEST_F(ScriptUpdateTest, TheFirstTickIsDueAtOnceWhateverTheCount) {
  tick = 0x90000000u;  // more than 2^31 ms since start
  scriptID id = Page(twoRectangles);
  Frame(id);
  EXPECT_EQ(TickCount("A"), 1);
}

TEST_F(ScriptUpdateTest, RenderAndUpdateIgnoreUnknownIds) {
  ScriptUpdate(77);
  ScriptRender(77);
  scriptID id = Page(twoRectangles);
  ScriptUnload(id);
  ScriptUpdate(id);
  ScriptRender(id);
  EXPECT_TRUE(recorded.empty());
}

// --- display and pointer -------------------------------------------------------

void Client1920x1200(displayId, int32_t& width, int32_t& height) {
  width = 1920;
  height = 1200;
}

TEST_F(ScriptUpdateTest, ABestFitDisplayMapsTheMouseAndPointersFollowTheWindow) {
  GraphicsSetDimensionsHandler(Client1920x1200);
  PlatformInputTestSetWindow(window, PlatformRect{0, 0, 1920, 1200});
  scriptID id = Page("object Display SCREEN\n  width 1280\n  height 720\n  viewMode 1\nend\n" +
                     std::string(twoRectangles) +
                     "object Pointer ARROW\n  clickX 3\n  clickY 4\n  frames {\n    frame \"\"\n  }\nend\n");
  ASSERT_NE(id, 0);
  // Logical (150, 150) lies at window (225, 285): scale 1.5, bars of 60.
  MoveTo(225, 285);
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-5, "A"}}));
  auto* pointer = static_cast<TScriptObjectPointer*>(ScriptObjectGet(id, 3));
  ASSERT_EQ(pointer->ObjectType(), scriptObjectPointer);
  EXPECT_EQ(pointer->frames.left, 222);
  EXPECT_EQ(pointer->frames.top, 281);
  // In the top bar: logical y is above the page, nothing is hit.
  MoveTo(225, 30);
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-6, "A"}}));
  // Logical (450, 150) is window (675, 285).
  MoveTo(675, 285);
  LeftDown();
  LeftUp();
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-5, "B"}, {-3, "B"}, {-4, "B"}}));
  GraphicsSetDimensionsHandler(nullptr);
}

// --- lists and sliders, with models on a recording GL table -------------------

uint32_t White(int32_t, int32_t) { return 0xFFFFFFFFu; }

class ScriptUpdateModels : public ScriptUpdateTest {
 protected:
  void SetUp() override {
    ScriptUpdateTest::SetUp();
    gl = std::make_unique<GLRecorder>();
    ImageInit();
    FontInit();
    ModelManagersCreate();
    FontDisplayAdd(1);
  }
  void TearDown() override {
    ScriptFinal();
    FontFinal();
    ModelManagersFree();
    ImageFinal();
    gl.reset();
    ScriptUpdateTest::TearDown();
  }
  void Picture(const std::string& name, int32_t width, int32_t height) {
    WritePicture(folder, name, width, height, White);
  }
  // A list of five 200 x 30 cells at (100, 200), first visible item 3; its
  // cell map names the left half PLAY and leaves the right half unnamed. A
  // camera, when asked for, scrolls it by (cameraX, cameraY).
  scriptID ListPage(bool camera, int32_t cameraX = 0, int32_t cameraY = 0) {
    Picture("Bin\\cell.tga", 200, 30);
    std::vector<std::pair<uint16_t, uint8_t>> runs;
    for (int row = 0; row < 30; ++row) runs.insert(runs.end(), {{100, 0}, {100, 1}});
    folder.write("game/Bin/cell.mat", MatBytes(200, 30, {"Play", ""}, runs));
    std::string source =
        "object List ITEMS\n  left 100\n  top 200\n  cellCount 5\n  frame 1\n  mat \"Bin\\\\cell.mat\"\n"
        "  cells {\n    frame \"\" \"Bin\\\\cell.tga\"\n  }\nend\n";
    if (camera)
      source += "object Camera VIEW\n  viewLeft 0\n  viewTop 0\n  viewWidth 1280\n  viewHeight 720\n  cameraX " +
                std::to_string(cameraX) + "\n  cameraY " + std::to_string(cameraY) + "\n  objects \"ITEMS\"\nend\n";
    source += R"(
listener OnEvent
code
  setprop ITEMS.firstVisible, 3
  ret
OnEvent:
  push $-2
  push $-1
  callapp AppRecord
  pop
  pop
  ret
)";
    return Page(source, "");
  }
  TScriptObjectList* List(scriptID id) {
    auto* list = static_cast<TScriptObjectList*>(ScriptObjectGet(id, 0));
    EXPECT_EQ(list->ObjectType(), scriptObjectList);
    return list;
  }
  void Click(scriptID id, int32_t x, int32_t y) {
    MoveTo(x, y);
    LeftDown();
    LeftUp();
    Frame(id);
  }
  std::unique_ptr<GLRecorder> gl;
};

TEST_F(ScriptUpdateModels, AReleaseOnAListSelectsTheItemAndItsRegion) {
  scriptID id = ListPage(false);
  ASSERT_NE(id, 0);
  Click(id, 150, 265);  // cell 2, left half
  EXPECT_EQ(Events(), (std::vector<event>{{-5, "ITEMS"}, {-3, "ITEMS"}, {-4, "ITEMS"}}));
  EXPECT_EQ(handled, (std::vector<uint8_t>{1, 1}));
  EXPECT_EQ(List(id)->selected, 5);
  EXPECT_EQ(List(id)->regionName, "PLAY");
  Click(id, 250, 205);  // cell 0, right half: the entry's number
  EXPECT_EQ(List(id)->selected, 3);
  EXPECT_EQ(List(id)->regionName, "1");
}

TEST_F(ScriptUpdateModels, AReleaseOffTheListSelectsNothing) {
  scriptID id = ListPage(false);
  Click(id, 150, 265);
  MoveTo(150, 235);
  LeftDown();
  Frame(id);
  MoveTo(700, 600);
  LeftUp();
  Frame(id);
  EXPECT_EQ(List(id)->selected, 5);  // unchanged
  EXPECT_EQ(Events().back(), (event{-11, "ITEMS"}));
}

TEST_F(ScriptUpdateModels, AListInACameraViewTakesTheUnmappedPoint) {
  // The camera scrolls its view by 30 down: window (150, 235) shows the list
  // at (150, 265), cell 2, and the hit test finds the list there. The item
  // and region are then computed from the window point, which the camera did
  // not map: cell 1. Content may rely on it, so it stays as it is.
  scriptID id = ListPage(true, 0, 30);
  ASSERT_NE(id, 0);
  Click(id, 150, 235);
  EXPECT_EQ(Events(), (std::vector<event>{{-5, "ITEMS"}, {-3, "ITEMS"}, {-4, "ITEMS"}}));
  EXPECT_EQ(List(id)->selected, 4);
  // Scrolled sideways by 100: window x 60 is list x 160 (PLAY), but the
  // region comes from x 60, left of the list: none.
  ScriptUnload(id);
  id = ListPage(true, 100, 0);
  Click(id, 60, 205);
  EXPECT_EQ(List(id)->selected, 3);
  EXPECT_EQ(List(id)->regionName, "");
}

// A horizontal slider: a 300 x 20 track at (100, 400), a 20 x 20 thumb, values
// 0 to 100, pages of 10; travel 280.
class ScriptUpdateSlider : public ScriptUpdateModels {
 protected:
  scriptID Slider() {
    Picture("Bin\\track.tga", 300, 20);
    Picture("Bin\\thumb.tga", 20, 20);
    return Page(R"(
object Slider VOLUME
  left 100
  top 400
  minValue 0
  maxValue 100
  value 0
  sliderType 0
  pageType 0
  pageSize 10
  range {
    frame "" "Bin\\track.tga"
  }
  slider {
    frame "" "Bin\\thumb.tga"
  }
end
)");
  }
  TScriptObjectSlider* Of(scriptID id) { return static_cast<TScriptObjectSlider*>(ScriptObjectGet(id, 0)); }
};

TEST_F(ScriptUpdateSlider, ATrackClickPagesAndReportsOnRelease) {
  scriptID id = Slider();
  ASSERT_NE(id, 0);
  Click(id, 300, 410);
  EXPECT_EQ(Events(), (std::vector<event>{{-5, "VOLUME"}, {-3, "VOLUME"}, {-2, "VOLUME"}, {-10, "VOLUME"}}));
  EXPECT_EQ(handled, (std::vector<uint8_t>{1, 1}));
  EXPECT_EQ(Of(id)->value, 10);
  EXPECT_EQ(Of(id)->thumbOffset, 28);
}

TEST_F(ScriptUpdateSlider, DraggingTheThumbReportsEachChange) {
  scriptID id = Slider();
  MoveTo(110, 410);  // on the thumb
  LeftDown();
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-5, "VOLUME"}, {-3, "VOLUME"}}));
  MoveTo(180, 410);
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-2, "VOLUME"}}));
  EXPECT_EQ(Of(id)->value, 25);
  Frame(id);  // no move, no change
  EXPECT_TRUE(Events().empty());
  MoveTo(180, 600);  // across: no change along the track
  Frame(id);
  EXPECT_TRUE(Events().empty());
  MoveTo(900, 600);  // beyond the end: held at the maximum
  Frame(id);
  EXPECT_EQ(Events(), (std::vector<event>{{-2, "VOLUME"}}));
  EXPECT_EQ(Of(id)->value, 100);
  LeftUp();
  Frame(id);
  // A dragged slider's release is -10 alone, wherever it happens: each
  // change was reported while it moved. No -11.
  EXPECT_EQ(Events(), (std::vector<event>{{-10, "VOLUME"}}));
  EXPECT_EQ(handled, (std::vector<uint8_t>{1}));
  EXPECT_EQ(Of(id)->value, 100);
}

}  // namespace
