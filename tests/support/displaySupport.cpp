/*
 * Runs an X server and, on request, a window manager as child processes, and keeps their ids in
 * file-level variables until an exit handler ends them. Starting the server also sets DISPLAY, so
 * the window manager start goes through the server start first. The fixture relies on the same
 * call before it brings the framework up in SetUp; TearDown takes it down again.
 */
#include "displaySupport.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "fwkFont.h"
#include "fwkImage.h"
#include "fwkInput.h"
#include "fwkMat.h"
#include "fwkModel.h"
#include "fwkScript.h"
#include "platformVideo.h"

namespace {

pid_t serverPid = 0;
pid_t managerPid = 0;
std::string displayName;

// The window manager is a client of the server, so it goes first. Waiting after each kill reaps
// the child, and the zeroed id keeps a later call from signalling it again.
void stopServer() {
  if (managerPid > 0) {
    ::kill(managerPid, SIGTERM);
    ::waitpid(managerPid, nullptr, 0);
    managerPid = 0;
  }
  if (serverPid > 0) {
    ::kill(serverPid, SIGTERM);
    ::waitpid(serverPid, nullptr, 0);
    serverPid = 0;
  }
}

}  // namespace

bool TestDisplayStart() {
  if (!displayName.empty()) return true;
  int fds[2];
  if (::pipe(fds) != 0) return false;
  pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    // Quiet: the server's own chatter is not the test's.
    std::freopen("/dev/null", "w", stderr);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  // The parent has closed its own write end by now, so if the child exits without writing a number
  // the read ends and the string stays empty instead of blocking for good.
  std::string number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return false;
  }
  serverPid = pid;
  std::atexit(stopServer);
  displayName = ":" + number;
  ::setenv("DISPLAY", displayName.c_str(), 1);
  ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  return true;
}

bool TestWindowManagerStart() {
  if (managerPid > 0) return true;
  if (!TestDisplayStart() || std::system("command -v openbox >/dev/null 2>&1") != 0) return false;
  pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execlp("openbox", "openbox", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Until it owns the screen: the window manager selection has an owner.
  std::string probe = "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'";
  // Up to 100 probes with 50 ms between them, about five seconds of sleep; a manager that exits
  // early ends the wait at once.
  for (int i = 0; i < 100; ++i) {
    if (std::system(probe.c_str()) == 0) {
      managerPid = pid;
      return true;
    }
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;
    ::usleep(50000);
  }
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  return false;
}

std::string TestDisplayName() { return displayName; }

std::string TestArtefactFolder() {
  const char* build = std::getenv("PALLWICK_BUILD_DIR");
  std::string folder = std::string(build && *build ? build : ".") + "/artefacts/";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

// --- GLWindowTest ---------------------------------------------------------------

void GLWindowTest::SetUp() {
  if (!TestDisplayStart()) GTEST_SKIP() << "no X server";
  // Doubles as the mark that setup got past the skip: gtest runs TearDown after a skip too, and
  // without the folder it does nothing.
  folder_ = std::make_unique<TestFolder>();
  CoreStart();
  ASSERT_TRUE(PlatformVideoInit());
  InputInit();
  ImageInit();
  MatInit();
  ModelInit();
  FontInit();
  GraphicsInit();
  ScriptInit();
  window_ = PlatformWindowCreate("test", 0, 0, width_, height_, PlatformWindowOpenGL);
  ASSERT_NE(window_, 0);
  display_ = GraphicsDisplayAdd(window_, "Primary", 0);
  ASSERT_EQ(display_, 1);
  ASSERT_TRUE(GraphicsDisplayCreateRC(display_));
  ModelManagersCreate();
  FontDisplayAdd(display_);
  ready_ = true;
}

void GLWindowTest::TearDown() {
  if (!folder_) return;
  ScriptFinal();
  FontFinal();
  ModelManagersFree();
  GraphicsFinal();
  if (window_) PlatformWindowDestroy(window_);
  MatFinal();
  ImageFinal();
  InputFinal();
  PlatformVideoFinal();
  CoreStop();
  folder_.reset();
}

// OpenGL counts rows from the bottom, so y is flipped: with height 100, y 0 reads row 99. Alpha is
// set to 0xFF whatever was read.
uint32_t GLWindowTest::Pixel(int32_t x, int32_t y) const {
  std::vector<uint8_t> rgba;
  GraphicsReadPixels(x, height_ - 1 - y, 1, 1, rgba);
  return 0xFF000000u | (uint32_t(rgba[0]) << 16) | (uint32_t(rgba[1]) << 8) | rgba[2];
}
