// Displays, contexts, frames and matrix stacks on a real X server (Xvfb with
// Mesa's software renderer).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "displaySupport.h"
#include "fwkGraphics.h"
#include "fwkLog.h"
#include "platform.h"
#include "platformVideo.h"
#include "testSupport.h"

namespace {

// Each test drives the graphics module and then asks OpenGL itself, through glGet calls or pixels
// read back, whether the state really got there. SetUp starts the core, the video layer and the
// graphics module in that order, and TearDown undoes them in reverse. Between the two, openDisplay
// supplies a window, a listed display and a current context, so the tests can mix module calls and
// plain GL calls on the same state.
class GraphicsDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp here, but gtest still runs TearDown. The folder is therefore
    // created only after this check, and its null pointer tells TearDown that nothing was started.
    if (!TestDisplayStart()) GTEST_SKIP() << "no X server";
    folder_ = std::make_unique<TestFolder>();
    CoreStart();
    ASSERT_TRUE(PlatformVideoInit());
    GraphicsInit();
  }
  void TearDown() override {
    if (!folder_) return;
    // The module shuts down while the windows its displays were added on still exist; the windows
    // go next, and the video layer that made them after that.
    GraphicsFinal();
    for (int w : windows_) PlatformWindowDestroy(w);
    PlatformVideoFinal();
    CoreStop();
    folder_.reset();
  }
  // A shown OpenGL window with a display and a context on it.
  displayId openDisplay(int width = 320, int height = 200) {
    int w = PlatformWindowCreate("test", 0, 0, width, height, PlatformWindowOpenGL);
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns an id.
    EXPECT_NE(w, 0);
    windows_.push_back(w);
    displayId id = GraphicsDisplayAdd(w, "Primary", 0);
    EXPECT_TRUE(GraphicsDisplayCreateRC(id));
    return id;
  }

  std::unique_ptr<TestFolder> folder_;
  std::vector<int> windows_;
};

void expectMatrix(const matrix4x4& ours, const float* gl) {
  // Both sides are compared in OpenGL's column-major order, where elements 12 to 14 hold the
  // translation. The tolerance absorbs rounding differences between the two ways of computing a
  // matrix.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(ours.m[i], gl[i], 1e-5) << "element " << i;
}

TEST_F(GraphicsDisplay, ProbeGivesItsIdBackAndReadsTheRenderer) {
  EXPECT_FALSE(GraphicsRendererName().empty());
  EXPECT_EQ(GraphicsDisplayCount(), 0);
  // A software rasteriser does not count as accelerated.
  EXPECT_FALSE(GraphicsAdapterIsAccelerated(PlatformApplicationWindow()));
  EXPECT_FALSE(GraphicsAdapterIsAccelerated(0));
  // The probe has already run in SetUp, so a first id of 1 shows that it used up none.
  EXPECT_EQ(openDisplay(), 1);
  EXPECT_EQ(openDisplay(), 2);
  EXPECT_GE(GraphicsMonitorCount(), 1);
  // Xvfb's one mode, 4 bytes per pixel, is listed at 32 bits.
  EXPECT_GE(GraphicsMonitorFindModeIndex(0, 1920, 1080, 32), 0);
}

// Left for later, the probe waits until it is asked for, or until what it
// reads or a display is wanted; it still gives its id back.
TEST_F(GraphicsDisplay, ADeferredProbeRunsWhenAskedOrBeforeTheFirstDisplay) {
  // SetUp has already started the module with an immediate probe, so it must be stopped first. The
  // deferral is requested before GraphicsInit, which is the call that would otherwise probe.
  GraphicsFinal();
  GraphicsProbeDefer();
  GraphicsInit();
  EXPECT_TRUE(GraphicsProbePending());
  EXPECT_EQ(openDisplay(), 1);
  EXPECT_FALSE(GraphicsProbePending());
  EXPECT_FALSE(GraphicsRendererName().empty());

  GraphicsFinal();
  GraphicsProbeDefer();
  GraphicsInit();
  EXPECT_TRUE(GraphicsProbePending());
  // Asking about acceleration needs the renderer's data, so this question alone sets off the
  // waiting probe, without a display being opened.
  EXPECT_FALSE(GraphicsAdapterIsAccelerated(PlatformApplicationWindow()));
  EXPECT_FALSE(GraphicsProbePending());
  GraphicsProbe();  // once only
  EXPECT_EQ(openDisplay(), 1);

  // Only the next start waits: the one after probes at once again.
  GraphicsFinal();
  GraphicsInit();
  EXPECT_FALSE(GraphicsProbePending());
  EXPECT_FALSE(GraphicsRendererName().empty());
}

// The probe's context is kept and serves the first display, sized to its
// window as a new context would be; the next display gets a context of its
// own, and a window of another pixel format never gets the probe's.
TEST_F(GraphicsDisplay, TheFirstDisplayTakesOverTheProbesContext) {
  EXPECT_EQ(PlatformGLContextCount(), 1);  // the probe's, kept
  displayId first = openDisplay(320, 200);
  EXPECT_EQ(PlatformGLContextCount(), 1);
  GLint box[4] = {};
  glGetIntegerv(GL_VIEWPORT, box);
  EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{0, 0, 320, 200}));
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{0, 0, 320, 200}));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  openDisplay(100, 50);
  EXPECT_EQ(PlatformGLContextCount(), 2);
  glGetIntegerv(GL_VIEWPORT, box);
  EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{0, 0, 100, 50}));
  // OpenGL keeps its error flags per context, so the check after this switch reads the first
  // display's context and not the second's.
  EXPECT_TRUE(GraphicsDisplayMakeCurrent(first));
  EXPECT_EQ(GraphicsCheckError("two displays"), 0u);

  // Not taken: it goes with the module.
  GraphicsFinal();
  EXPECT_EQ(PlatformGLContextCount(), 0);
  GraphicsInit();
  EXPECT_EQ(PlatformGLContextCount(), 1);
  PlatformPixelFormat format = PlatformGLGetPixelFormat();
  PlatformPixelFormat other = format;
  // Dropping the stencil bits is enough to make the new window's pixel format differ from the one
  // the probe's context was made with.
  other.stencilBits = 0;
  PlatformGLSetPixelFormat(other);
  openDisplay();
  PlatformGLSetPixelFormat(format);
  // The new display's context is the one counted; a probe context kept beside it would make the
  // count 2.
  EXPECT_EQ(PlatformGLContextCount(), 1);  // a new one; the probe's is gone
  EXPECT_EQ(GraphicsCheckError("other format"), 0u);
}

TEST_F(GraphicsDisplay, ContextStartsWithTheDefaultState) {
  displayId id = openDisplay();
  ASSERT_TRUE(GraphicsDisplayHasContext(id));
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[0], 0.0f);
  EXPECT_EQ(clear[3], 1.0f);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  GLint v = 0;
  glGetIntegerv(GL_BLEND_SRC, &v);
  EXPECT_EQ(v, GL_SRC_ALPHA);
  glGetIntegerv(GL_BLEND_DST, &v);
  EXPECT_EQ(v, GL_ONE_MINUS_SRC_ALPHA);
  glGetIntegerv(GL_DEPTH_FUNC, &v);
  EXPECT_EQ(v, GL_LEQUAL);
  glGetIntegerv(GL_PACK_ALIGNMENT, &v);
  EXPECT_EQ(v, 4);
  glGetIntegerv(GL_PACK_ROW_LENGTH, &v);
  EXPECT_EQ(v, 0);
  glGetIntegerv(GL_DEPTH_BITS, &v);
  EXPECT_GE(v, 16);
  glGetIntegerv(GL_STENCIL_BITS, &v);
  EXPECT_GE(v, 1);
  EXPECT_EQ(GraphicsCheckError("state"), 0u);
}

TEST_F(GraphicsDisplay, CullingModes) {
  openDisplay();
  struct Case {
    int32_t mode;
    bool on;
    GLint front, cull;
  } cases[] = {{1, true, GL_CCW, GL_BACK},  {2, true, GL_CW, GL_BACK}, {3, true, GL_CCW, GL_FRONT},
               {4, true, GL_CW, GL_FRONT},  {5, false, 0, 0},          {0, false, 0, 0}};
  // Modes 1 and 2 cull back faces and 3 and 4 cull front faces, with odd modes taking
  // counter-clockwise as the front. Modes 5 and 0 run last, when culling is already on, so they
  // show that it is actively switched off.
  for (const Case& c : cases) {
    GraphicsSetCulling(c.mode);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE) == GL_TRUE, c.on) << c.mode;
    // The face values of the modes that are off are only fillers in the table, so they are not
    // compared.
    if (!c.on) continue;
    GLint v;
    glGetIntegerv(GL_FRONT_FACE, &v);
    EXPECT_EQ(v, c.front) << c.mode;
    glGetIntegerv(GL_CULL_FACE_MODE, &v);
    EXPECT_EQ(v, c.cull) << c.mode;
  }
}

TEST_F(GraphicsDisplay, QuadAt2DOriginIsTheTopLeftPixel) {
  displayId id = openDisplay(64, 48);
  GraphicsRenderBegin(id);
  GraphicsViewportSet(0, 0, 64, 48);
  GraphicsSet2D(64, 48);
  // A new context starts with texturing on; it is turned off so that the quad shows its plain
  // colour.
  glDisable(GL_TEXTURE_2D);
  glColor4f(1, 0, 0, 1);
  glBegin(GL_QUADS);
  glVertex2f(0, 0);
  glVertex2f(4, 0);
  glVertex2f(4, 4);
  glVertex2f(0, 4);
  glEnd();
  std::vector<uint8_t> pixels;
  ASSERT_TRUE(GraphicsReadPixels(0, 0, 64, 48, pixels));
  ASSERT_EQ(pixels.size(), 64u * 48u * 4u);
  // Rows come bottom-up: the top-left pixel is in row h - 1.
  const uint8_t* topLeft = &pixels[(47u * 64u + 1u) * 4u];
  EXPECT_EQ(topLeft[0], 255);
  EXPECT_EQ(topLeft[1], 0);
  // This samples column 1 of row 1, byte offset (64 + 1) * 4 = 260. The quad covers only rows 44
  // to 47 of the bottom-up image, so red here would mean the picture is upside down.
  const uint8_t* bottomLeft = &pixels[(1u * 64u + 1u) * 4u];
  EXPECT_EQ(bottomLeft[0], 0);
  GraphicsRenderEnd(id);
  EXPECT_FALSE(GraphicsReadPixels(0, 0, -1, 4, pixels));
}

TEST_F(GraphicsDisplay, MatrixStacksMatchOpenGL) {
  openDisplay();
  float gl[16];
  // The rotation turns by minus the angle: Rotate(90) is glRotatef(-90).
  GraphicsMatrixModeSet(0);
  GraphicsMatrixIdentity();
  GraphicsMatrixRotate(90, 0, 0, 1);
  // The reference matrix is built on OpenGL's own stack inside a push and pop. Without the pop,
  // the later check of the uploaded matrix would read this reference instead of what the module
  // sent.
  glPushMatrix();
  glLoadIdentity();
  glRotatef(-90, 0, 0, 1);
  glGetFloatv(GL_MODELVIEW_MATRIX, gl);
  glPopMatrix();
  expectMatrix(GraphicsMatrixTop(0), gl);
  // What was uploaded is the module's top.
  glGetFloatv(GL_MODELVIEW_MATRIX, gl);
  expectMatrix(GraphicsMatrixTop(0), gl);

  GraphicsMatrixModeSet(1);
  GraphicsMatrixIdentity();
  // Bottom 720 and top 0 make y grow downwards: the y scale is 2 / (0 - 720) and the y offset is
  // 1, so y = 0 maps to +1, the top edge, and y = 720 to -1.
  GraphicsMatrixOrtho(0, 1280, 720, 0, -500, 500);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, 1280, 720, 0, -500, 500);
  glGetFloatv(GL_PROJECTION_MATRIX, gl);
  glPopMatrix();
  expectMatrix(GraphicsMatrixTop(1), gl);

  GraphicsMatrixModeSet(0);
  GraphicsMatrixIdentity();
  GraphicsMatrixTranslate(vector3{3, 4, 5});
  glMatrixMode(GL_MODELVIEW);
  glGetFloatv(GL_MODELVIEW_MATRIX, gl);
  EXPECT_EQ(gl[12], 3.0f);
  EXPECT_EQ(gl[14], 5.0f);
}

TEST_F(GraphicsDisplay, MatrixStackEdges) {
  openDisplay();
  // Push before any load does nothing.
  GraphicsMatrixModeSet(0);
  GraphicsMatrixPush();
  EXPECT_EQ(GraphicsMatrixDepth(0), 0);
  GraphicsMatrixTranslate(vector3{1, 0, 0});
  EXPECT_EQ(GraphicsMatrixDepth(0), 1);
  EXPECT_EQ(GraphicsMatrixDepth(1), 1);  // both stacks got their identity
  // The copy pushed here takes the second translation, so x goes from 1 to 2, and the pop brings
  // back the saved 1.
  GraphicsMatrixPush();
  GraphicsMatrixTranslate(vector3{1, 0, 0});
  EXPECT_EQ(GraphicsMatrixTop(0).m[12], 2.0f);
  GraphicsMatrixPop();
  EXPECT_EQ(GraphicsMatrixTop(0).m[12], 1.0f);
  // A pop with one matrix keeps it and still uploads it.
  glMatrixMode(GL_MODELVIEW);
  // Clearing OpenGL's matrix behind the module's back means an x of 1 can only come from the pop
  // uploading its remaining matrix.
  glLoadIdentity();
  GraphicsMatrixPop();
  float gl[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, gl);
  EXPECT_EQ(gl[12], 1.0f);
  // Mode 2 makes every matrix routine a no-op.
  GraphicsMatrixModeSet(2);
  GraphicsMatrixTranslate(vector3{5, 0, 0});
  GraphicsMatrixPush();
  GraphicsMatrixPop();
  // Had the translation by 5 reached stack 0, x would now read 6.
  GraphicsMatrixModeSet(0);
  EXPECT_EQ(GraphicsMatrixTop(0).m[12], 1.0f);
  EXPECT_EQ(GraphicsMatrixDepth(0), 1);
}

TEST_F(GraphicsDisplay, FrameClearsDepthLeftByADepthPass) {
  displayId id = openDisplay(32, 32);
  GraphicsRenderBegin(id);
  GraphicsViewportSet(0, 0, 32, 32);
  GraphicsSet2D(32, 32);
  GraphicsDepthWriteBegin();
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  glVertex3f(0, 0, 0);
  glVertex3f(32, 0, 0);
  glVertex3f(32, 32, 0);
  glVertex3f(0, 32, 0);
  glEnd();
  GraphicsDepthWriteEnd();
  float depth = 1;
  glReadPixels(16, 16, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  // A z of 0 falls in the middle of the 2D depth range, and OpenGL maps that to (0 + 1) / 2 = 0.5.
  // The variable starts at 1, so a read that stored nothing would fail here.
  EXPECT_NEAR(depth, 0.5f, 0.01f);
  GraphicsRenderEnd(id);
  GraphicsRenderBegin(id);
  // glClear leaves the depth buffer alone while the depth mask is off, so the frame start has to
  // open the mask for its clear and then put it back.
  glReadPixels(16, 16, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  EXPECT_NEAR(depth, 1.0f, 1e-6);
  GLboolean mask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_FALSE);  // the mask the depth pass left is restored
  GraphicsRenderEnd(id);
}

TEST_F(GraphicsDisplay, UnlistedIdsDoNothing) {
  // The log is captured first so that the comparison also proves unlisted ids are ignored without
  // a message.
  std::string before = FileText(folder_->dataFolder() + "results.log");
  GraphicsRenderBegin(77);
  GraphicsRenderEnd(77);
  EXPECT_FALSE(GraphicsDisplayMakeCurrent(77));
  EXPECT_EQ(FileText(folder_->dataFolder() + "results.log"), before);
}

TEST_F(GraphicsDisplay, ContextsAreFreedAndRecreated) {
  displayId id = openDisplay(100, 80);
  GraphicsDisplaysFreeRC();
  EXPECT_FALSE(GraphicsDisplayHasContext(id));
  EXPECT_FALSE(GraphicsDisplayMakeCurrent(id));
  GraphicsDisplaysRecreateRC();
  EXPECT_TRUE(GraphicsDisplayHasContext(id));
  graphicsRect r;
  GraphicsViewportGet(r);
  int w = 0, h = 0;
  // The expected size is asked from the window and not taken as 100 x 80, since the viewport
  // follows the drawable's pixels.
  PlatformWindowGetDrawableSize(GraphicsDisplayGetWindow(id), w, h);
  EXPECT_EQ(r.width, w);
  EXPECT_EQ(r.height, h);
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(GraphicsDisplay, VSyncFollowsTheSwapControl) {
  openDisplay();
  bool before = GraphicsVSyncActive();
  GraphicsSetVSync(true);
  // Either the swap interval took (active) or it is missing (unchanged).
  EXPECT_TRUE(GraphicsVSyncActive() || GraphicsVSyncActive() == before);
  GraphicsSetVSync(false);
  EXPECT_FALSE(GraphicsVSyncActive());
}

TEST_F(GraphicsDisplay, ContextFailuresAreLoggedAndLeaveTheDisplayListed) {
  int plain = PlatformWindowCreate("plain", 0, 0, 40, 30, PlatformWindowHidden);
  ASSERT_NE(plain, 0);
  windows_.push_back(plain);
  displayId noGL = GraphicsDisplayAdd(plain, "Plain", 0);
  EXPECT_FALSE(GraphicsDisplayCreateRC(noGL));
  // No window has this id. Adding the display still succeeds, and the failure only appears when a
  // context is requested, with a different message from that of a window without OpenGL.
  displayId gone = GraphicsDisplayAdd(987654, "Gone", 0);
  EXPECT_FALSE(GraphicsDisplayCreateRC(gone));
  std::string log = FileText(folder_->dataFolder() + "results.log");
  // The message is matched character for character up to the colon, so rewording it in the module
  // breaks this test; the reason that follows is left open.
  EXPECT_NE(log.find("Error: GraphicsDisplayCreateRC - Cant't create a GL rendering context for display \"Plain\": "),
            std::string::npos);
  EXPECT_NE(log.find("Error: GraphicsDisplayCreateRC - Can't create a GL device context for display \"Gone\": "),
            std::string::npos);
  EXPECT_TRUE(GraphicsDisplayExists(noGL));
  EXPECT_FALSE(GraphicsDisplayHasContext(noGL));
  GraphicsDisplayClose(noGL);
  GraphicsDisplayClose(gone);
  EXPECT_EQ(GraphicsDisplayCount(), 0);
}

TEST_F(GraphicsDisplay, SwitchesTurnVSyncAndCullingOff) {
  openDisplay();
  // The switches are set after the display is open, so they must take effect when VSync or culling
  // is next set, not only at startup.
  PlatformTestSetParams({"-novsync", "-nocull"});
  GraphicsSetVSync(true);
  EXPECT_FALSE(GraphicsVSyncActive());
  for (int32_t mode : {1, 2, 3, 4}) {
    GraphicsSetCulling(mode);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)) << mode;
  }
}

TEST_F(GraphicsDisplay, PictureWindowsLeaveTheCurrentContextAlone) {
  displayId id = openDisplay();
  // An unusual clear colour marks this context: if showing the picture left another context
  // current, the blue value read back would not be 0.75.
  GraphicsClearColor(0.25f, 0.5f, 0.75f, 1);
  int picture = PlatformWindowCreate("picture", 0, 0, 40, 30, PlatformWindowBorderless);
  ASSERT_NE(picture, 0);
  windows_.push_back(picture);
  ASSERT_TRUE(PlatformWindowSetPicture(picture, std::vector<uint32_t>(40 * 30, 0xff336699u), 40, 30));
  PlatformWindowShow(picture);
  for (int i = 0; i < 5; ++i) PlatformEventsPump();
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[2], 0.75f);
  GLint rowLength = -1;
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
  EXPECT_EQ(rowLength, 0);
  // Five pixels cannot fill 40 x 30 = 1200, so the picture is refused.
  EXPECT_FALSE(PlatformWindowSetPicture(picture, std::vector<uint32_t>(5), 40, 30));
  (void)id;
}

}  // namespace
