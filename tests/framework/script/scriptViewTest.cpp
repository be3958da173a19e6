// Displays, cameras, pointers, animated textures, application objects,
// render hooks, region maps, models and scenes without a window: the display
// geometry as pure functions, and pages assembled with the script tools on a
// fake 1920 x 1200 client with the model managers on a recording GL table.
#include <gtest/gtest.h>

#include "fwkGraphics.h"
#include "fwkInput.h"
#include "fwkLog.h"
#include "fwkModel.h"
#include "fwkScript.h"
#include "fwkState.h"
#include "modelFixtures.h"
#include "platform.h"
#include "platformInput.h"
#include "vmcAssembler.h"

namespace {

// --- geometry ----------------------------------------------------------------

struct viewportCase {
  // w and h are the window's client size, lw and lh the logical surface that is fitted into it.
  int32_t w, h, lw, lh, mode;
  // The expected return value. When it is false the rectangle is still compared and must be all
  // zeros.
  bool mapped;
  scriptViewRect expected;
};

// Best Fit takes the smaller of the two side ratios and centres the result. For 1920 x 1200 the
// ratios are 1.5 and 1.67, so 1280 x 720 becomes 1920 x 1080 with bars of (1200 - 1080) / 2 = 60.
// For 2560 x 1080 the height decides, and the bars of 320 stand at the sides. A logical 1 x 100000
// fits at 0.012, which makes the width 0 and leaves nothing to map.
TEST(ScriptViewGeometry, ViewportOfFillAndBestFit) {
  const viewportCase cases[] = {
      {1920, 1200, 1280, 720, scriptViewBestFit, true, {0, 60, 1920, 1080}},
      {1920, 1200, 1280, 720, scriptViewFill, true, {0, 0, 1920, 1200}},
      {1280, 720, 1280, 720, scriptViewBestFit, true, {0, 0, 1280, 720}},
      {1280, 1024, 1280, 720, scriptViewBestFit, true, {0, 152, 1280, 720}},
      {2560, 1080, 1280, 720, scriptViewBestFit, true, {320, 0, 1920, 1080}},
      // Nothing is mapped: a logical side of 0, a fitted side rounding to 0,
      // a mode that is neither.
      {1920, 1200, 0, 720, scriptViewBestFit, false, {}},
      {1920, 1200, 1280, 0, scriptViewFill, false, {}},
      {1920, 1200, 1, 100000, scriptViewBestFit, false, {}},
      {1920, 1200, 1280, 720, 7, false, {}},
  };
  for (const viewportCase& c : cases) {
    scriptViewRect v;
    EXPECT_EQ(ScriptDisplayViewport(c.w, c.h, c.lw, c.lh, c.mode, v), c.mapped) << c.w << "x" << c.h;
    EXPECT_EQ(v.x, c.expected.x);
    EXPECT_EQ(v.y, c.expected.y);
    EXPECT_EQ(v.width, c.expected.width);
    EXPECT_EQ(v.height, c.expected.height);
  }
}

struct mappingCase {
  // windowX and windowY go in, x and y are the logical point that must come out.
  int32_t lw, lh, mode, windowX, windowY, x, y;
};

// Window to logical takes off the bar, divides by the scale and drops the fraction. Best Fit row
// 1139 is (1139 - 60) * 720 / 1080 = 719.3, so 719, the last logical row. Fill scales each axis by
// itself: row 1199 is 1199 * 720 / 1200 = 719.4, again 719.
TEST(ScriptViewGeometry, MouseMapsBothWays) {
  const mappingCase cases[] = {
      {1280, 720, scriptViewBestFit, 960, 60, 640, 0},
      {1280, 720, scriptViewBestFit, 0, 1139, 0, 719},
      {1280, 720, scriptViewFill, 960, 600, 640, 360},
      {1280, 720, scriptViewFill, 1919, 1199, 1279, 719},
  };
  for (const mappingCase& c : cases) {
    int32_t x, y;
    ScriptDisplayToLogical(1920, 1200, c.lw, c.lh, c.mode, c.windowX, c.windowY, x, y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
  int32_t wx = 0, wy = 0;
  // The way back multiplies first and then adds the bar: 640 * 1.5 = 960, and 0 * 1.5 + 60 = 60.
  ASSERT_TRUE(ScriptDisplayToWindow(1920, 1200, 1280, 720, scriptViewBestFit, 640, 0, wx, wy));
  EXPECT_EQ(wx, 960);
  EXPECT_EQ(wy, 60);
  ASSERT_TRUE(ScriptDisplayToWindow(1920, 1200, 1280, 720, scriptViewFill, 640, 360, wx, wy));
  EXPECT_EQ(wx, 960);
  EXPECT_EQ(wy, 600);

  // Unmappable surfaces leave the window position and move no pointer.
  int32_t x, y;
  // Just the first element spells out its type; the list takes its element type from it and the
  // other braces convert to that. The cases are a zero width, a zero height, a fitted width of 0
  // and an unknown mode.
  for (auto [lw, lh, mode] : {std::tuple{0, 720, 1}, {1280, 0, 0}, {1, 100000, 1}, {1280, 720, 5}}) {
    // The two directions fail differently: this one has no result flag and hands back the window
    // point, while ScriptDisplayToWindow returns false.
    ScriptDisplayToLogical(1920, 1200, lw, lh, mode, 333, 444, x, y);
    EXPECT_EQ(x, 333);
    EXPECT_EQ(y, 444);
    EXPECT_FALSE(ScriptDisplayToWindow(1920, 1200, lw, lh, mode, 10, 10, wx, wy));
  }
  // Products wrap as 32-bit values instead of overflowing.
  ScriptDisplayToLogical(1920, 1200, 2147483647, 2147483647, scriptViewFill, 1919, 1199, x, y);
}

struct cameraRectCase {
  // Where the display's surface lies in the window, in the form ScriptDisplayViewport gives it,
  // with y counted from the top.
  scriptViewRect viewport;
  int32_t lw, lh, mode;
  scriptViewRect view;  // viewLeft, viewTop, viewWidth, viewHeight
  bool drawn;
  scriptViewRect expected;
};

// The result counts y from the bottom of the window. For the first case the scale is 1.5: the top
// edge is 60 + 150 = 210, the height 150, so the bottom edge is 360 and y is 1200 - 360 = 840.
// Clipping is against the viewport and not the window: a view at top 700 would end at 1260, is cut
// at 1140 and keeps 30 rows. With a logical width of 0 the view is taken in window pixels without
// a scale.
TEST(ScriptViewGeometry, CameraRectangleIsScaledAndClipped) {
  const scriptViewRect fit{0, 60, 1920, 1080}, fill{0, 0, 1920, 1200};
  const cameraRectCase cases[] = {
      {fit, 1280, 720, scriptViewBestFit, {100, 100, 200, 100}, true, {150, 840, 300, 150}},
      {fit, 1280, 720, scriptViewBestFit, {-100, 0, 200, 100}, true, {0, 990, 150, 150}},
      {fit, 1280, 720, scriptViewBestFit, {1200, 0, 200, 100}, true, {1800, 990, 120, 150}},
      {fit, 1280, 720, scriptViewBestFit, {0, 700, 100, 100}, true, {0, 60, 150, 30}},
      {fit, 1280, 720, scriptViewBestFit, {0, -50, 100, 100}, true, {0, 1065, 150, 75}},
      {fit, 1280, 720, scriptViewBestFit, {2000, 0, 100, 100}, false, {}},
      {fit, 1280, 720, scriptViewBestFit, {0, 900, 100, 100}, false, {}},
      {fill, 1280, 720, scriptViewFill, {100, 100, 200, 100}, true, {150, 868, 300, 166}},
      {fill, 0, 720, scriptViewFill, {100, 100, 200, 100}, true, {100, 1000, 200, 100}},
  };
  // One camera serves all cases, since ScreenRect is given the display's values as arguments and
  // the loop sets the four view fields again each time. No script has to be loaded.
  TScriptObjectCamera camera("CAM", "test.vmc");
  for (const cameraRectCase& c : cases) {
    camera.viewLeft = c.view.x;
    camera.viewTop = c.view.y;
    camera.viewWidth = c.view.width;
    camera.viewHeight = c.view.height;
    scriptViewRect r;
    EXPECT_EQ(camera.ScreenRect(c.viewport, 1920, 1200, c.lw, c.lh, c.mode, r), c.drawn) << c.view.x << "," << c.view.y;
    EXPECT_EQ(r.x, c.expected.x) << c.view.x << "," << c.view.y;
    EXPECT_EQ(r.y, c.expected.y) << c.view.x << "," << c.view.y;
    EXPECT_EQ(r.width, c.expected.width) << c.view.x << "," << c.view.y;
    EXPECT_EQ(r.height, c.expected.height) << c.view.x << "," << c.view.y;
  }
}

// The alpha is 255 up to and including the delay, then 255 * (time left) / duration with the
// fraction dropped. At 2500 this is 255 * 500 / 1000 = 127.5, so 127; at 2999 it is 0.255, so 0
// one millisecond before the end. A duration of 0 or less never fades. The last case has a product
// far beyond 32 bits and must still give 254.
TEST(ScriptViewGeometry, PointerFadeAlpha) {
  const struct {
    int64_t elapsed;
    int32_t delay, duration;
    int expected;
  } cases[] = {
      {0, 2000, 1000, 255},    {1999, 2000, 1000, 255}, {2000, 2000, 1000, 255}, {2500, 2000, 1000, 127},
      {2999, 2000, 1000, 0},   {3000, 2000, 1000, 0},   {60000, 2000, 1000, 0},  {5000, 2000, 0, 255},
      {5000, 2000, -10, 255},  {2001, 2000, 2147483647, 254},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScriptPointerFadeAlpha(c.elapsed, c.delay, c.duration), c.expected) << c.elapsed << " " << c.duration;
}

// --- pages ------------------------------------------------------------------------

uint32_t checker(int32_t x, int32_t y) { return (x + y) % 2 ? 0xFF0000FFu : 0xFFFFFFFFu; }

// The routines the tests register capture nothing, so they leave their traces in these variables.
// SetUp clears them, which keeps one test's calls out of the next.
int renderHookCalls = 0;
std::string renderHookName;
int appAnimateCalls = 0, appRenderCalls = 0;
// One entry for each call of the hit routine, in call order: the object's name and the point it
// was asked about.
std::vector<std::tuple<std::string, int32_t, int32_t>> appHits;

// Runs each test on a fake clock, a fake 1920 x 1200 window and a recording GL table. A test loads
// one page with LoadSource and then works on its objects by name and attribute number. SetUp and
// TearDown change settings that outlive the fixture, so whatever is set in one has to be undone in
// the other.
class ScriptView : public testing::Test {
 protected:
  void SetUp() override {
    // The lambda reads this fixture's tick, so TearDown has to replace it before the fixture is
    // destroyed.
    PlatformTestSetTickSource([this] { return tick; });
    world = std::make_unique<ModelWorld>();
    MatInit();
    InputInit();
    ScriptInit();
    // The graphics side and the input side each have their own idea of the window size. This
    // handler and the platform rectangle below must agree, or the mouse mapping and the expected
    // numbers fall apart.
    GraphicsSetDimensionsHandler([](displayId, int32_t& w, int32_t& h) {
      w = 1920;
      h = 1200;
    });
    PlatformInputTestSetWindow(7, PlatformRect{0, 0, 1920, 1200});
    // Ties display 1 to window 7. The pages use displayId 1, and mouse messages in the tests carry
    // window 7.
    InputDisplayAdd(1, 7);
    InputSetActivate(InputSetGetMenu());
    renderHookCalls = appAnimateCalls = appRenderCalls = 0;
    renderHookName.clear();
    appHits.clear();
    // A run is a length and the position of an entry in the list. On a map 40 wide, 800 pixels are
    // rows 0 to 19 (Door), the next 400 are rows 20 to 29 (tRaNsParent) and the last 400 are rows
    // 30 to 39 (no name).
    world->folder.write("game/regions.mat",
                        MatBuild(40, 40, {{0, ""}, {1, "Door"}, {2, "tRaNsParent"}}, {{800, 1}, {400, 2}, {400, 0}}));
    WritePicture(world->folder, "arrow.tga", 16, 16, checker);
    WritePicture(world->folder, "water.tga", 256, 64, checker);
  }
  // Goes roughly backwards through SetUp: the script is unloaded while the modules its objects use
  // are still up, and the world with its folder and GL table goes after them.
  void TearDown() override {
    // A failed load leaves id at 0, and then there is nothing to unload.
    if (id > 0) ScriptUnload(id);
    GraphicsSetDimensionsHandler(nullptr);
    ScriptFinal();
    InputFinal();
    PlatformInputTestReset();
    MatFinal();
    world.reset();
    PlatformTestSetTickSource({});
  }

  // Assembles the source, writes it as page.vmc and loads it. Keeps just one id, so a second call
  // in a test would drop the first script from TearDown's unload.
  scriptID LoadSource(const std::string& source) {
    std::string bytes, error;
    EXPECT_TRUE(VmcAssemble(source, bytes, error)) << error;
    world->folder.write("game/page.vmc", bytes);
    // Taken before the load, so that NewLog shows the messages of this load and not those of the
    // setup.
    mark = world->log().size();
    id = ScriptLoad("page.vmc");
    return id;
  }
  // Get and Set use the result without a check, so the name has to exist in the loaded page.
  TScriptObject* Find(const std::string& name) { return ScriptObjectFind(ScriptIndexGet(id), name); }
  // Empty when the object has no attribute of that number. GetInt reads the value without looking,
  // so use this one to test for a missing attribute.
  std::optional<TScriptParameter> Get(const std::string& name, uint8_t attribute) {
    return Find(name)->AttributeGet(attribute);
  }
  int32_t GetInt(const std::string& name, uint8_t attribute) { return Get(name, attribute)->AsInteger(); }
  void Set(const std::string& name, uint8_t attribute, const TScriptParameter& value) {
    Find(name)->AttributeSet(attribute, &value);
  }
  std::string NewLog() const {
    std::string text = world->log();
    // substr throws when the start lies beyond the end, hence the test for a log shorter than the
    // mark.
    return text.size() > mark ? text.substr(mark) : std::string();
  }
  // The name an event on this object would carry. For a region map it depends on the last hit, so
  // call ObjectAt first; a null object gives an empty string.
  static std::string EventName(TScriptObject* object) {
    std::string name;
    if (object) object->EventNameGet(name);
    return name;
  }

  uint32_t tick = 10000;
  std::unique_ptr<ModelWorld> world;
  scriptID id = 0;
  size_t mark = 0;
};

// The camera shows REGIONS through its own rectangle, while BACK lies directly on the display. A
// window of 1920 x 1200 gives this display a scale of 1.5 and bars of 60, which the mouse tests
// count on.
const char* const page = R"(
object Display SCREEN
  displayId 1
  width 1280
  height 720
  viewMode 1
end
object Camera CAM
  displayId 1
  order 5
  enabled true
  viewLeft 100
  viewTop 100
  viewWidth 200
  viewHeight 100
  cameraX 50
  cameraY 0
  zoomPct 100
  objects "REGIONS"
end
object Mat REGIONS
  displayId 1
  left 90
  top 0
  enabled true
  fileName "regions.mat"
end
object Mat BACK
  displayId 1
  order 1
  left 600
  top 600
  enabled true
  fileName "regions.mat"
end
object Pointer ARROW
  displayId 1
  order 9
  frame 1
  visible true
  fadeOnIdle true
  fadeDelay 2000
  fadeDuration 1000
  clickX 3
  clickY 4
  frames {
    frame "" "arrow.tga"
  }
end
code
  ret
)";

// Mouse x and y are read as attributes 2 and 3 but written as 7 and 8, because the pointer numbers
// its attributes differently for reading and writing.
TEST_F(ScriptView, BestFitDisplayMapsTheMouseBothWays) {
  ASSERT_GT(LoadSource(page), 0) << NewLog();
  InputPointerSet(1, 960, 60);
  EXPECT_EQ(GetInt("ARROW", 2), 640);
  EXPECT_EQ(GetInt("ARROW", 3), 0);
  InputPointerSet(1, 960, 600);
  // (960 - 0) / 1.5 = 640 and (600 - 60) / 1.5 = 360, the middle of the surface.
  EXPECT_EQ(GetInt("ARROW", 2), 640);
  EXPECT_EQ(GetInt("ARROW", 3), 360);

  // Writing mouse x moves the pointer to that logical x, keeping y.
  Set("ARROW", 7, TScriptParameter::CreateInteger(320));
  EXPECT_EQ(PlatformInputTestLastWarp().window, 7);
  // 320 * 1.5 = 480. The y of the warp is the 600 set before, not a value computed anew.
  EXPECT_EQ(PlatformInputTestLastWarp().x, 480);
  EXPECT_EQ(PlatformInputTestLastWarp().y, 600);
  // The input module's own position moves along with the system pointer, without waiting for a
  // mouse message.
  EXPECT_EQ(InputPointerGet(InputSetGetActive()).x, 480);
  Set("ARROW", 8, TScriptParameter::CreateInteger(0));
  // Logical 0 is the first row below the top bar, so the window row is 60.
  EXPECT_EQ(InputPointerGet(InputSetGetActive()).y, 60);

  // The display's size and mode answer everything below it.
  int32_t w, h, mode;
  Find("ARROW")->DisplaySizeGet(w, h, mode);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  EXPECT_EQ(mode, scriptViewBestFit);
  EXPECT_EQ(Find("ARROW")->ViewModeGet(), scriptViewBestFit);

  // In Fill the same window point is elsewhere.
  Set("SCREEN", 2, TScriptParameter::CreateString("fill"));
  EXPECT_EQ(Get("SCREEN", 2)->AsString(), "Fill");
  InputPointerSet(1, 960, 600);
  // The middle row is 360 in both modes, 600 * 720 / 1200 here. The two modes part at row 60,
  // which was 0 in Best Fit and is 60 * 720 / 1200 = 36 in Fill.
  EXPECT_EQ(GetInt("ARROW", 3), 360);
  InputPointerSet(1, 960, 60);
  EXPECT_EQ(GetInt("ARROW", 3), 36);

  // A logical size of 0 maps nothing: the window point stands, no warp.
  Set("SCREEN", 0, TScriptParameter::CreateInteger(0));
  EXPECT_EQ(GetInt("SCREEN", 0), 0);
  EXPECT_EQ(GetInt("ARROW", 2), 960);
  EXPECT_EQ(GetInt("ARROW", 3), 60);
  // Forgets the warps recorded above, so that a window of 0 in the last check means that no new
  // warp was made. The window is set up again right after.
  PlatformInputTestReset();
  PlatformInputTestSetWindow(7, PlatformRect{0, 0, 1920, 1200});
  Set("ARROW", 7, TScriptParameter::CreateInteger(5));
  EXPECT_EQ(PlatformInputTestLastWarp().window, 0);
}

TEST_F(ScriptView, DisplayAttributes) {
  ASSERT_GT(LoadSource(page), 0) << NewLog();
  EXPECT_EQ(GetInt("SCREEN", 0), 1280);
  EXPECT_EQ(GetInt("SCREEN", 1), 720);
  EXPECT_EQ(Get("SCREEN", 2)->AsString(), "BestFit");
  // The rows build on each other: a text that is no mode name, or an empty one, keeps the mode of
  // the row before. Case does not matter when writing, and reading gives the fixed spelling.
  const struct {
    const char* text;
    const char* after;
  } writes[] = {{"FILL", "Fill"}, {"bestfit", "BestFit"}, {"stretch", "BestFit"}, {"Fill", "Fill"}, {"", "Fill"}};
  for (const auto& w : writes) {
    Set("SCREEN", 2, TScriptParameter::CreateString(w.text));
    EXPECT_EQ(Get("SCREEN", 2)->AsString(), w.after) << w.text;
  }
  Set("SCREEN", 1, TScriptParameter::CreateInteger(600));
  EXPECT_EQ(GetInt("SCREEN", 1), 600);
  EXPECT_FALSE(Get("SCREEN", 3).has_value());
  // The setter refuses unknown modes, so the field is set directly to reach the answer for a value
  // outside the two modes.
  static_cast<TScriptObjectDisplay*>(Find("SCREEN"))->viewMode = 4;
  EXPECT_EQ(Get("SCREEN", 2)->AsString(), "undefined");
  EXPECT_EQ(GetInt("SCREEN", 255), 0);  // the common ids still answer
}

TEST_F(ScriptView, RootAnswersTheWindowAndDisplayOne) {
  ASSERT_GT(LoadSource("object Pointer ARROW\n  displayId 1\nend\ncode\n  ret\n"), 0) << NewLog();
  InputPointerSet(1, 123, 456);
  EXPECT_EQ(GetInt("ARROW", 2), 123);
  EXPECT_EQ(GetInt("ARROW", 3), 456);
  int32_t w, h, mode;
  // With no display object above, the root answers with the client size of the window and mode 0,
  // and mouse positions stay in window pixels.
  ScriptRootGet(id)->DisplaySizeGet(w, h, mode);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1200);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(ScriptDisplayWidthGet(), 1920);
  EXPECT_EQ(ScriptDisplayHeightGet(), 1200);
  // No display above: writing the mouse moves nothing.
  Set("ARROW", 7, TScriptParameter::CreateInteger(5));
  // This warp comes from InputPointerSet above, which warps too. Had the attribute moved the
  // pointer, x would be 5.
  EXPECT_EQ(PlatformInputTestLastWarp().x, 123);
  EXPECT_EQ(InputPointerGet(InputSetGetActive()).x, 123);
}

TEST_F(ScriptView, CameraViewMapsHitsAndRegionsReportTheirNames) {
  ASSERT_GT(LoadSource(page), 0) << NewLog();
  TScriptObject* display = Find("SCREEN");
  auto* camera = static_cast<TScriptObjectCamera*>(Find("CAM"));
  auto* regions = static_cast<TScriptObjectMat*>(Find("REGIONS"));
  // Being listed in the camera's objects marks the map as shown by it. That mark keeps the display
  // from hitting it directly.
  ASSERT_TRUE(regions->ShownByCamera());
  ASSERT_EQ(camera->View().size(), 1u);

  int32_t lx, ly;
  // The point loses the view's corner and gains the camera position: 150 - 100 + 50 = 100 and 120
  // - 100 + 0 = 20.
  camera->PointToLocal(150, 120, lx, ly);
  EXPECT_EQ(lx, 100);
  EXPECT_EQ(ly, 20);
  // The region map is not mapped by its own ancestors (the camera is not one).
  regions->PointToLocal(150, 120, lx, ly);
  EXPECT_EQ(lx, 150);
  EXPECT_EQ(ly, 120);

  // (150, 110) -> (100, 10) -> map pixel (10, 10): "Door".
  EXPECT_EQ(display->ObjectAt(150, 110), regions);
  EXPECT_EQ(EventName(regions), "Door");
  // Map row 20 belongs to an entry named "tRaNsParent": not hit.
  EXPECT_EQ(display->ObjectAt(150, 120), nullptr);
  // An entry without a name is hit with the object's own name.
  EXPECT_EQ(display->ObjectAt(150, 135), regions);
  EXPECT_EQ(EventName(regions), "REGIONS");
  // Outside the view rectangle nothing of the view is hit.
  EXPECT_EQ(display->ObjectAt(99, 120), nullptr);
  EXPECT_EQ(display->ObjectAt(300, 110), nullptr);
  // The region map is not hit through the display directly.
  EXPECT_EQ(display->ObjectAt(100, 10), nullptr);
  // The other map, under the display, with its left and top.
  EXPECT_EQ(display->ObjectAt(610, 610), Find("BACK"));
  EXPECT_EQ(EventName(Find("BACK")), "Door");
  EXPECT_EQ(display->ObjectAt(599, 610), nullptr);
  // Takes map pixels, without left and top. A pixel of an unnamed entry and a pixel outside the
  // map (x 40 on a width of 40) both give an empty name.
  EXPECT_EQ(regions->RegionNameAt(10, 10), "Door");
  EXPECT_EQ(regions->RegionNameAt(10, 35), "");
  EXPECT_EQ(regions->RegionNameAt(40, 0), "");

  // Zoom 200 shows a region twice as large.
  Set("CAM", 7, TScriptParameter::CreateInteger(200));
  camera->PointToLocal(150, 110, lx, ly);
  // The camera position is scaled along with the offset in the view: (50 + 50) * 200 / 100 = 200,
  // and (10 + 0) * 2 = 20.
  EXPECT_EQ(lx, 200);
  EXPECT_EQ(ly, 20);
  // Put back so that (150, 110) lies on the map again. At zoom 200 it would miss, and the checks
  // on the disabled camera would prove nothing.
  Set("CAM", 7, TScriptParameter::CreateInteger(100));
  // A disabled camera hits nothing; a disabled map passes to its children.
  Set("CAM", 0, TScriptParameter::CreateBoolean(false));
  EXPECT_EQ(display->ObjectAt(150, 110), nullptr);
  // ObjectAtAny leaves out the enabled test that ObjectAt makes on the camera.
  EXPECT_EQ(camera->ObjectAtAny(150, 110), regions);
  Set("BACK", 2, TScriptParameter::CreateBoolean(false));
  EXPECT_EQ(display->ObjectAt(610, 610), nullptr);
}

TEST_F(ScriptView, CameraAttributes) {
  ASSERT_GT(LoadSource(page), 0) << NewLog();
  const int32_t expected[] = {0, 100, 100, 200, 100, 50, 0, 100};
  EXPECT_TRUE(Get("CAM", 0)->AsBoolean());
  // Starts at 1 because attribute 0 is a boolean, checked on its own above.
  for (uint8_t i = 1; i < 8; ++i) EXPECT_EQ(GetInt("CAM", i), expected[i]) << int(i);
  EXPECT_FALSE(Get("CAM", 8).has_value());
  const struct {
    uint8_t id;
    int32_t value, readBack;
  } writes[] = {{1, 10, 10}, {2, 20, 20}, {3, 300, 300}, {4, 150, 150}, {5, -7, -7},
                {6, 9, 9},   {7, 0, 1},   {7, -50, 1},  {7, 250, 250}};
  // The writes are kept for the anchor checks below, which start from a viewLeft of 10 and a
  // viewWidth of 300. A zoom under 1 is raised to 1, so 0 and -50 both read back as 1.
  for (const auto& w : writes) {
    Set("CAM", w.id, TScriptParameter::CreateInteger(w.value));
    EXPECT_EQ(GetInt("CAM", w.id), w.readBack) << int(w.id);
  }
  // Anchored left and right, a new view width stretches by the margins
  // captured against the display (which offers its children a size of 0).
  auto* camera = static_cast<TScriptObjectCamera*>(Find("CAM"));
  Set("CAM", 251, TScriptParameter::CreateBoolean(true));
  Set("CAM", 252, TScriptParameter::CreateBoolean(true));  // margins: left 10, right 0 - 10 - 300
  Set("CAM", 3, TScriptParameter::CreateInteger(100));
  // With both sides anchored the written width counts as the parent's width: 100 minus the left
  // margin 10 minus the right margin -310 gives 400.
  EXPECT_EQ(camera->viewWidth, 100 - 10 + 310);
  camera->ParentWidthChanged(50);
  EXPECT_EQ(camera->viewWidth, 50 - 10 + 310);
  // Anchored right only, it moves instead.
  Set("CAM", 251, TScriptParameter::CreateBoolean(false));
  camera->AnchorsCapture(1000, 700);  // right margin 1000 - 10 - 350 = 640
  camera->ParentWidthChanged(1200);
  // The width stays 350 and the right margin 640, so the left edge goes to 1200 - 640 - 350 = 210.
  EXPECT_EQ(camera->viewLeft, 1200 - 640 - 350);
}

TEST_F(ScriptView, PointerFollowsTheMouseAndFadesWhenIdle) {
  ASSERT_GT(LoadSource(page), 0) << NewLog();
  // The fade runs on the time of the current state and not on the tick source, so a state has to
  // be running before StateSetTime can drive it.
  StateSetUpdate(1, [] {});
  StateChange(1);
  StateUpdate();
  ASSERT_EQ(StateGetCurrent(), 1);
  auto* pointer = static_cast<TScriptObjectPointer*>(Find("ARROW"));
  ASSERT_EQ(pointer->frames.Count(), 1);
  pointer->MoveTo(500, 400);
  // The hot spot (3, 4) is taken off, so that it and not the sprite's corner lies on the given
  // point.
  EXPECT_EQ(pointer->frames.left, 497);
  EXPECT_EQ(pointer->frames.top, 396);
  // A new hot spot places the sprite again at the pointer's window position.
  InputPointerSet(1, 960, 600);
  Set("ARROW", 5, TScriptParameter::CreateInteger(10));
  // 960 - 10: the sprite is placed in window pixels, although the mouse attributes answer in
  // logical ones.
  EXPECT_EQ(pointer->frames.left, 950);
  Set("ARROW", 6, TScriptParameter::CreateInteger(20));
  EXPECT_EQ(pointer->frames.top, 580);

  // The fade is worked out in Render, so setting the time alone changes nothing. The calls must go
  // forward in time, since each one builds on the last movement seen.
  auto alphaAt = [&](uint32_t ms) {
    StateSetTime(1, ms);
    pointer->Render();
    return int(pointer->currentAlpha);
  };
  InputPointerSet(1, 100, 100);
  EXPECT_EQ(alphaAt(1000), 255);  // moved: opaque, clock restarts at 1000
  EXPECT_EQ(alphaAt(3000), 255);
  // Idle for 2500, which is 500 past the delay: 255 * 500 / 1000 = 127.
  EXPECT_EQ(alphaAt(3500), 127);
  EXPECT_EQ(alphaAt(4000), 0);
  EXPECT_EQ(alphaAt(9000), 0);
  ASSERT_FALSE(world->gl.draws.empty());
  // A fully faded pointer is still drawn, with alpha 0. The draw count cannot tell it from a
  // visible one; the colour can.
  EXPECT_FLOAT_EQ(world->gl.draws.back().color[3], 0.0f);
  InputPointerSet(1, 101, 100);
  EXPECT_EQ(alphaAt(9001), 255);  // a move makes it opaque at once
  EXPECT_FLOAT_EQ(world->gl.draws.back().color[3], 1.0f);
  // The move was seen at 9001, so the idle time is 2499 and 501 of the fade remain: 255 * 501 /
  // 1000 = 127.7, so 127.
  EXPECT_EQ(alphaAt(11500), 127);
  // Switching the fade off makes it opaque at once.
  Set("ARROW", 2, TScriptParameter::CreateBoolean(false));
  // Read without a Render in between: the setter itself restores the alpha.
  EXPECT_EQ(int(pointer->currentAlpha), 255);
  Set("ARROW", 2, TScriptParameter::CreateBoolean(true));
  // A duration of 0 means no fade.
  Set("ARROW", 4, TScriptParameter::CreateInteger(0));
  EXPECT_EQ(alphaAt(20000), 255);
  EXPECT_EQ(GetInt("ARROW", 6), 0);

  // The system pointer off the window: nothing drawn until it is back.
  size_t draws = world->gl.draws.size();
  PlatformMouseMessage leave;
  leave.kind = PlatformMouseKind::Leave;
  leave.window = 7;
  InputProcessMessage(leave);
  pointer->Render();
  EXPECT_EQ(world->gl.draws.size(), draws);
  PlatformMouseMessage back;
  back.window = 7;
  back.x = 300;
  back.y = 200;
  InputProcessMessage(back);
  pointer->Render();
  EXPECT_GT(world->gl.draws.size(), draws);

  // Invisible: nothing drawn.
  draws = world->gl.draws.size();
  Set("ARROW", 0, TScriptParameter::CreateBoolean(false));
  pointer->Render();
  EXPECT_EQ(world->gl.draws.size(), draws);
  EXPECT_FALSE(Get("ARROW", 0)->AsBoolean());
}

// Read numbers are frame 1, fadeOnIdle 4, fadeDelay 5, fadeDuration 6, clickX 7 and clickY 8. The
// last five are written as 2 to 6, which is why a write to 3 shows up under 5.
TEST_F(ScriptView, PointerAttributesAndFrameClamp) {
  ASSERT_GT(LoadSource(page), 0) << NewLog();
  EXPECT_EQ(GetInt("ARROW", 1), 1);
  EXPECT_TRUE(Get("ARROW", 4)->AsBoolean());
  EXPECT_EQ(GetInt("ARROW", 5), 2000);
  EXPECT_EQ(GetInt("ARROW", 6), 1000);
  EXPECT_EQ(GetInt("ARROW", 7), 3);
  EXPECT_EQ(GetInt("ARROW", 8), 4);
  EXPECT_FALSE(Get("ARROW", 9).has_value());
  Set("ARROW", 3, TScriptParameter::CreateInteger(500));
  EXPECT_EQ(GetInt("ARROW", 5), 500);
  Set("ARROW", 1, TScriptParameter::CreateInteger(1));
  EXPECT_EQ(NewLog().find("Error:"), std::string::npos);
  // Frames count from 1 and ARROW has one frame, so 0, 2 and -1 are all out of range and end at
  // frame 1.
  for (int32_t bad : {0, 2, -1}) {
    // Moves the mark on each pass, so that every bad number has to log its own message.
    mark = world->log().size();
    Set("ARROW", 1, TScriptParameter::CreateInteger(bad));
    EXPECT_EQ(GetInt("ARROW", 1), 1);
    EXPECT_NE(NewLog().find("Error: ScriptCodeObjectPointerAttributeSet - Script attempted to set invalid frame "
                            "number.  Clamping to first frame on object \"ARROW\"."),
              std::string::npos)
        << bad;
  }
}

// Each corner is x, y, u, v with u and v in texels. The two triangles make a 256 x 64 rectangle;
// corners are not shared, so vertex 1 is the top right and vertex 4 the bottom right.
const char* const texturePage = R"(
object Display SCREEN
  displayId 1
end
object AnimatedTexture WATER
  displayId 1
  left 10
  top 20
  alpha 200
  visible true
  texture "water.tga"
  blend 1
  uvelocity 30
  vvelocity -60
  uScale 100
  vScale 0
  triangle 0 0 0 0  256 0 256 0  0 64 0 64
  triangle 256 0 256 0  256 64 256 64  0 64 0 64
end
code
  ret
)";

TEST_F(ScriptView, AnimatedTextureScrollsAndRescales) {
  ASSERT_GT(LoadSource(texturePage), 0) << NewLog();
  auto* water = static_cast<TScriptObjectAnimatedTexture*>(Find("WATER"));
  ASSERT_NE(water->model, 0u);
  EXPECT_EQ(water->textureWidth, 256);
  EXPECT_EQ(water->textureHeight, 64);
  EXPECT_EQ(ModelGetVertexCount(water->model), 6);
  EXPECT_EQ(ModelGetPolygonCount(water->model), 2);
  double x, y, z;
  ModelGetPosition(water->model, x, y, z);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  vector2 uv;
  ModelGetUV(water->model, 1, uv);
  // Texels become fractions of the texture: 256 / 256 = 1.
  EXPECT_FLOAT_EQ(uv.x, 1.0f);

  // One tick moves u by -30 * 0.033 / 256 and v by 60 * 0.033 / 64; no event.
  EXPECT_FALSE(water->Animate());
  ModelGetUV(water->model, 1, uv);
  EXPECT_NEAR(uv.x, 1.0f - 0.99f / 256, 1e-6);
  EXPECT_NEAR(uv.y, 1.98f / 64, 1e-6);
  // Attribute 3 is visible. A hidden texture does not scroll, so u stays where the first tick left
  // it.
  Set("WATER", 3, TScriptParameter::CreateBoolean(false));
  EXPECT_FALSE(water->Animate());
  ModelGetUV(water->model, 1, uv);
  EXPECT_NEAR(uv.x, 1.0f - 0.99f / 256, 1e-6);
  Set("WATER", 3, TScriptParameter::CreateBoolean(true));

  // uScale 200 doubles u; 0 is ignored; vScale read as 0 takes the new value
  // without rescaling.
  ModelTranslateUV(water->model, 0.99f / 256, -1.98f / 64);
  Set("WATER", 6, TScriptParameter::CreateInteger(200));
  ModelGetUV(water->model, 1, uv);
  EXPECT_NEAR(uv.x, 2.0f, 1e-6);
  Set("WATER", 6, TScriptParameter::CreateInteger(0));
  EXPECT_EQ(GetInt("WATER", 6), 200);
  Set("WATER", 7, TScriptParameter::CreateInteger(50));
  EXPECT_EQ(GetInt("WATER", 7), 50);
  ModelGetUV(water->model, 4, uv);
  // Corner 4 has v = 64 / 64 = 1. Going from 0 to 50 has no ratio to apply and leaves it; going
  // from 50 to 100 then doubles it to 2.
  EXPECT_NEAR(uv.y, 1.0f, 1e-6);
  Set("WATER", 7, TScriptParameter::CreateInteger(100));
  ModelGetUV(water->model, 4, uv);
  EXPECT_NEAR(uv.y, 2.0f, 1e-6);

  // Texel shifts of vertex 0.
  Set("WATER", 8, TScriptParameter::CreateInteger(64));
  EXPECT_EQ(GetInt("WATER", 8), 64);
  Set("WATER", 9, TScriptParameter::CreateInteger(-32));
  EXPECT_EQ(GetInt("WATER", 9), -32);

  // Position and alpha.
  Set("WATER", 0, TScriptParameter::CreateInteger(110));
  Set("WATER", 1, TScriptParameter::CreateInteger(-5));
  ModelGetPosition(water->model, x, y, z);
  EXPECT_EQ(x, 110);
  EXPECT_EQ(y, -5);
  EXPECT_EQ(GetInt("WATER", 0), 110);
  Set("WATER", 2, TScriptParameter::CreateInteger(300));
  // Alpha is held within 0 to 255 at both ends.
  EXPECT_EQ(GetInt("WATER", 2), 255);
  Set("WATER", 2, TScriptParameter::CreateInteger(-3));
  EXPECT_EQ(GetInt("WATER", 2), 0);
  EXPECT_EQ(GetInt("WATER", 4), 30);
  EXPECT_EQ(GetInt("WATER", 5), -60);

  const size_t draws = world->gl.draws.size();
  water->Render();
  EXPECT_GT(world->gl.draws.size(), draws);
}

TEST_F(ScriptView, AnimatedTextureWithoutItsPictureFailsTheLoad) {
  std::string source = texturePage;
  // The search is case sensitive, so it passes over the object's name WATER and finds the file
  // name. 9 is the length of the replaced text.
  source.replace(source.find("water.tga"), 9, "gone.tga");
  EXPECT_EQ(LoadSource(source), 0);
  id = 0;
  EXPECT_NE(NewLog().find("Error: TScriptObjectAnimatedTexture.Compile - Animated texture \"gone.tga\" has invalid "
                          "size.  Animated texture not be compiled."),
            std::string::npos)
      << NewLog();
}

TEST_F(ScriptView, MissingRegionMapFailsTheLoad) {
  EXPECT_EQ(LoadSource("object Mat M\n  fileName \"nothere.mat\"\nend\ncode\n  ret\n"), 0);
  id = 0;
}

TEST_F(ScriptView, ApplicationObjectsAndRenderHooksCallTheirRoutines) {
  // Registered before the load, because the routine names are looked up while the objects are
  // read. The page writes drawsky, so the lookup ignores case.
  ASSERT_TRUE(ScriptAppRenderRoutineRegister("DrawSky", [](uint8_t display, const std::string& name) {
    ++renderHookCalls;
    renderHookName = name + "@" + std::to_string(display);
  }));
  ASSERT_TRUE(ScriptAppRoutineRegister("Plain", [](scriptID, threadID) { return 1; }));
  ASSERT_TRUE(ScriptAppObjInObjectRegister("HitLeft", [](const std::string& name, int32_t x, int32_t y) {
    appHits.emplace_back(name, x, y);
    return x < 50;
  }));
  ASSERT_TRUE(ScriptAppObjRenderRegister("Paint", [](const std::string&) { ++appRenderCalls; }));
  const char* source = R"(
object Display SCREEN
  displayId 1
end
object Render SKY
  displayId 2
  appRoutineName "drawsky"
end
object Render WRONG
  appRoutineName "Plain"
end
object AppObj THING
  enabled true
  visible true
  scriptAnimate "Nothing"
  scriptInObject "HitLeft"
  scriptRender "Paint"
end
code
  ret
)";
  ASSERT_GT(LoadSource(source), 0) << NewLog();
  // A routine of the wrong kind is logged but does not fail the load; the object just draws
  // nothing, as the single hook call below shows.
  EXPECT_NE(NewLog().find("Error: TScriptObjectRender.Read - App routine \"Plain\" is not a render procedure."),
            std::string::npos);
  Find("SKY")->Render();
  Find("WRONG")->Render();
  EXPECT_EQ(renderHookCalls, 1);
  EXPECT_EQ(renderHookName, "SKY@2");
  EXPECT_FALSE(Find("SKY")->Animate());

  TScriptObject* thing = Find("THING");
  EXPECT_EQ(Find("SCREEN")->ObjectAt(10, 20), thing);
  EXPECT_EQ(Find("SCREEN")->ObjectAt(60, 20), nullptr);
  ASSERT_EQ(appHits.size(), 2u);
  EXPECT_EQ(appHits[0], std::make_tuple(std::string("THING"), 10, 20));
  // scriptAnimate names a routine that was not registered, and Animate simply reports no event.
  EXPECT_FALSE(thing->Animate());
  thing->Render();
  EXPECT_EQ(appRenderCalls, 1);
  // Disabled: not hit, still drawn; invisible: neither.
  Set("THING", 0, TScriptParameter::CreateBoolean(false));
  EXPECT_FALSE(Get("THING", 0)->AsBoolean());
  EXPECT_EQ(thing->ObjectAt(10, 20), nullptr);
  thing->Render();
  EXPECT_EQ(appRenderCalls, 2);
  Set("THING", 0, TScriptParameter::CreateBoolean(true));
  Set("THING", 1, TScriptParameter::CreateBoolean(false));
  EXPECT_FALSE(Get("THING", 1)->AsBoolean());
  EXPECT_EQ(thing->ObjectAt(10, 20), nullptr);
  thing->Render();
  EXPECT_EQ(appRenderCalls, 2);
  // Still the two calls from the start: a disabled or invisible object turns the point down before
  // its hit routine is asked.
  EXPECT_EQ(appHits.size(), 2u);
}

TEST_F(ScriptView, ModelAndSceneKeepTheirPlacement) {
  const char* source = R"(
object Display SCREEN
  displayId 1
end
object Model SHIP
  enabled true
  visible true
  x 1500
  y -250
  z 3
  pitch 10
  yaw 20
  roll 30
  modelFile "ship.ms3d"
end
object Scene HARBOUR
  enabled true
  x 1
  y 2
  z -3000
  matFile "regions.mat"
  models "SHIP"
end
code
  ret
)";
  ASSERT_GT(LoadSource(source), 0) << NewLog();
  const int32_t model[] = {0, 0, 1500, -250, 3, 10, 20, 30};
  EXPECT_TRUE(Get("SHIP", 0)->AsBoolean());
  EXPECT_TRUE(Get("SHIP", 1)->AsBoolean());
  // Attributes 0 and 1 are the booleans checked above, so the loop begins at x.
  for (uint8_t i = 2; i < 8; ++i) EXPECT_EQ(GetInt("SHIP", i), model[i]) << int(i);
  Set("SHIP", 2, TScriptParameter::CreateInteger(-7));
  // Scripts give positions as whole thousandths, and the object keeps them divided by 1000.
  EXPECT_FLOAT_EQ(static_cast<TScriptObjectModel*>(Find("SHIP"))->x, -0.007f);
  EXPECT_EQ(GetInt("SHIP", 2), -7);
  Set("SHIP", 7, TScriptParameter::CreateInteger(90));
  EXPECT_EQ(GetInt("SHIP", 7), 90);
  Set("SHIP", 1, TScriptParameter::CreateBoolean(false));
  EXPECT_FALSE(Get("SHIP", 1)->AsBoolean());
  EXPECT_FALSE(Get("SHIP", 8).has_value());

  auto* scene = static_cast<TScriptObjectScene*>(Find("HARBOUR"));
  EXPECT_TRUE(MatDataIsValid(scene->map));
  EXPECT_EQ(GetInt("HARBOUR", 1), 1);
  EXPECT_EQ(GetInt("HARBOUR", 3), -3000);
  EXPECT_EQ(GetInt("HARBOUR", 4), 0);
  EXPECT_FALSE(Get("HARBOUR", 5)->AsBoolean());
  Set("HARBOUR", 4, TScriptParameter::CreateBoolean(true));  // written as 4, read as 5
  EXPECT_TRUE(Get("HARBOUR", 5)->AsBoolean());
  Set("HARBOUR", 2, TScriptParameter::CreateInteger(42));
  EXPECT_EQ(GetInt("HARBOUR", 2), 42);
  Set("HARBOUR", 0, TScriptParameter::CreateBoolean(false));
  EXPECT_FALSE(Get("HARBOUR", 0)->AsBoolean());
  EXPECT_EQ(scene->ObjectAt(0, 0), nullptr);
}

TEST_F(ScriptView, RegionMapAttributesReloadTheMap) {
  ASSERT_GT(LoadSource(page), 0) << NewLog();
  auto* back = static_cast<TScriptObjectMat*>(Find("BACK"));
  EXPECT_EQ(GetInt("BACK", 0), 600);
  EXPECT_EQ(GetInt("BACK", 1), 600);
  EXPECT_TRUE(Get("BACK", 2)->AsBoolean());
  EXPECT_EQ(Get("BACK", 3)->AsString(), "regions.mat");
  // The runs pick entries by position and not by the number in front of the name: both numbers are
  // 0, yet pixel 1 belongs to B.
  world->folder.write("game/small.mat", MatBuild(2, 1, {{0, "A"}, {0, "B"}}, {{1, 0}, {1, 1}}));
  Set("BACK", 3, TScriptParameter::CreateString("small.mat"));
  // Writing the file name loads the new map at once, with no update in between.
  EXPECT_EQ(back->map.width, 2);
  EXPECT_EQ(back->RegionNameAt(1, 0), "B");
  Set("BACK", 0, TScriptParameter::CreateInteger(5));
  Set("BACK", 1, TScriptParameter::CreateInteger(6));
  // With left 5 and top 6 the point is map pixel (1, 0), so the event name is B. At x 7 the pixel
  // would be 2, just past the width of 2.
  EXPECT_EQ(back->ObjectAt(6, 6), back);
  EXPECT_EQ(EventName(back), "B");
  EXPECT_EQ(back->ObjectAt(7, 6), nullptr);
  EXPECT_FALSE(Get("BACK", 4).has_value());
}

}  // namespace
