// The launcher's render windows and the full-screen switch on a real X server
// (Xvfb 1920 x 1080, Mesa's software renderer), and the cost of an idle frame.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include "UntGameCapture.h"
#include "UntGameStates.h"
#include "gameShellWindow.h"

namespace {

class GameWindow : public GameShellWindow {};

TEST_F(GameWindow, RenderWindowIsCentredWithItsClientSizeAndAContext) {
  designModeOffered();
  ASSERT_EQ(GameInitDisplay(), "");
  displayId id = GamePrimaryDisplay();
  EXPECT_EQ(id, 1);
  int form = MainDisplayForm(id);
  ASSERT_NE(form, 0);
  PlatformRect r;
  ASSERT_TRUE(PlatformWindowGetRect(form, r));
  EXPECT_EQ(r.x, 320);
  EXPECT_EQ(r.y, 180);
  EXPECT_EQ(r.w, 1280);
  EXPECT_EQ(r.h, 720);
  int32_t w = 0, h = 0;
  MainDisplayGetDimensions(id, w, h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  EXPECT_TRUE(GraphicsDisplayHasContext(id));
  EXPECT_TRUE(GraphicsDisplayMakeCurrent(id));
  EXPECT_FALSE(GraphicsFullscreenGet());  // "-window"
  // A display id not in the list.
  MainDisplayGetDimensions(99, w, h);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 1);
}

// A screenshot takes the first number that nothing has, folders included.
TEST_F(GameWindow, ScreenshotsSkipNamesTakenByFolders) {
  designModeOffered();
  ASSERT_EQ(GameInitDisplay(), "");
  const std::string pictures = folder_->root() + "/pictures/Pallwick/";
  std::filesystem::create_directories(pictures + "screenshot1.bmp");
  ScreenshotSave();
  EXPECT_TRUE(std::filesystem::is_regular_file(pictures + "screenshot2.bmp"));
  EXPECT_GT(std::filesystem::file_size(pictures + "screenshot2.bmp"), 1280u * 720u);
  const std::string log = FileText(folder_->dataFolder() + "results.log");
  EXPECT_EQ(log.find("ScreenshotSave"), std::string::npos) << log;
}

// The skip frame draws its picture over the whole display and leaves the
// viewport and both matrices as it found them.
TEST_F(GameWindow, CutsceneSkipFrameRestoresViewportAndMatrices) {
  ASSERT_EQ(GameInitDisplay(), "");
  displayId id = GamePrimaryDisplay();
  ASSERT_TRUE(GraphicsDisplayMakeCurrent(id));
  GraphicsViewportSet(10, 20, 300, 200);
  GraphicsSet2D(640, 360);
  GraphicsMatrixTranslate({3, 4, 0});
  const matrix4x4 projection = GraphicsMatrixTop(1), modelview = GraphicsMatrixTop(0);
  modelHandle picture = ModelNew(id, 0);
  AppRenderCutsceneSkip(picture, 0);
  graphicsRect v;
  GraphicsViewportGet(v);
  EXPECT_EQ(v.x, 10);
  EXPECT_EQ(v.y, 20);
  EXPECT_EQ(v.width, 300);
  EXPECT_EQ(v.height, 200);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(GraphicsMatrixTop(1).m[i], projection.m[i]) << i;
    EXPECT_EQ(GraphicsMatrixTop(0).m[i], modelview.m[i]) << i;
  }
  ModelDelete(picture);
}

TEST_F(GameWindow, TwoFullScreenSwitchesInARow) {
  ASSERT_EQ(GameInitDisplay(), "");
  displayId id = GamePrimaryDisplay();
  MainTestSetRunning(true);  // display-change notices count from here
  for (bool on : {true, true, false}) {
    GameSetFullscreen(on);
    for (int i = 0; i < 5; ++i) MainFormProcessMessages();
    EXPECT_EQ(GraphicsFullscreenGet(), on);
    EXPECT_TRUE(GraphicsDisplayHasContext(id));
    ASSERT_TRUE(GraphicsDisplayMakeCurrent(id));
    graphicsRect v;
    GraphicsViewportGet(v);
    int dw = 0, dh = 0;
    PlatformWindowGetDrawableSize(MainDisplayForm(id), dw, dh);
    EXPECT_EQ(v.width, dw) << on;
    EXPECT_EQ(v.height, dh) << on;
    EXPECT_FALSE(GraphicsDisplayChangedTake()) << on;
  }
  // Xvfb's one mode, windowed: the whole screen from 0, 0.
  PlatformRect r;
  ASSERT_TRUE(PlatformWindowGetRect(MainDisplayForm(id), r));
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.w, 1920);
}

// The cost of an idle page: frames per second, the program's own CPU time
// per frame outside the GL calls, and the whole process's CPU use (Mesa's
// rasteriser threads included). A screenshot of the window is kept.
TEST_F(GameWindow, IdleFrameCostAndScreenshot) {
  designModeOffered();
  ASSERT_EQ(GameInitDisplay(), "");
  displayId id = GamePrimaryDisplay();
  double glMs = 0;
  StateSetUpdate(3, [&] {
    double t0 = ThreadCpuMs();
    GraphicsRenderBegin(id);
    GraphicsSet2D(1280, 720);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glColor4f(0.1f, 0.2f, 0.5f, 1);
    glVertex2f(0, 0);
    glVertex2f(1280, 0);
    glColor4f(0.9f, 0.6f, 0.2f, 1);
    glVertex2f(1280, 720);
    glVertex2f(0, 720);
    glColor4f(1, 0, 0, 1);
    glVertex2f(0, 0);
    glVertex2f(64, 0);
    glVertex2f(64, 64);
    glVertex2f(0, 64);
    glEnd();
    GraphicsRenderEnd(id);
    glMs += ThreadCpuMs() - t0;
  });
  StateChange(3);
  GameTestSetPacing(0, true);
  MainTestSetRunning(true);
  for (int i = 0; i < 10; ++i) MainLoopPass();  // warm-up
  glMs = 0;
  const int frames = 200;
  double thread0 = ThreadCpuMs(), process0 = ProcessCpuMs();
  auto wall0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) ASSERT_FALSE(MainLoopPass());
  double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
  double ownMs = (ThreadCpuMs() - thread0 - glMs) / frames;
  double processMs = ProcessCpuMs() - process0;
  std::printf("idle frame: %.1f frames/s, own CPU %.3f ms/frame outside GL, GL %.3f ms/frame, "
              "process CPU %.1f%% of one core\n",
              frames * 1000.0 / wallMs, ownMs, glMs / frames, 100.0 * processMs / wallMs);
  RecordProperty("own_ms_per_frame", std::to_string(ownMs));
  // Paced to about 10 ms a frame, by sleeping.
  EXPECT_GE(wallMs, frames * 9.0);
  EXPECT_LT(ownMs, 5.0);  // under 1 ms without sanitizers; the sanitizers cost several times that

  // The last frame is on screen: keep a picture of it.
  std::string shot = TestArtefactFolder() + "render-window.png";
  std::string command = "import -display " + TestDisplayName() + " -window root -crop 1280x720+320+180 '" + shot +
                        "' 2>/dev/null";
  if (std::system(command.c_str()) == 0) std::printf("screenshot: %s\n", shot.c_str());
  std::vector<uint8_t> pixels;
  ASSERT_TRUE(GraphicsReadPixels(0, 0, 1280, 720, pixels));
  // The back buffer as the program reads it, top row first, beside it.
  std::string ppm = "P6\n1280 720\n255\n";
  for (size_t row = 720; row-- > 0;)
    for (size_t x = 0; x < 1280; ++x)
      for (size_t c = 0; c < 3; ++c) ppm += static_cast<char>(pixels[(row * 1280 + x) * 4 + c]);
  if (FILE* f = std::fopen((TestArtefactFolder() + "render-window-readback.ppm").c_str(), "wb")) {
    std::fwrite(ppm.data(), 1, ppm.size(), f);
    std::fclose(f);
  }
  // The red square at 2D (0, 0) sits in the top rows, read bottom-up.
  const uint8_t* topLeft = &pixels[(719u * 1280u + 2u) * 4u];
  EXPECT_EQ(topLeft[0], 255);
  EXPECT_EQ(topLeft[1], 0);
}

}  // namespace
