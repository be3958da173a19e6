// A private X server for tests that open windows: Xvfb on a free display
// number (1920 x 1080 x 24), with Mesa's software renderer, started on first
// use and stopped when the test program ends. Tests that need it call
// TestDisplayStart() and skip themselves when it answers false.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "fwkGraphics.h"
#include "testSupport.h"

// Starts the server once per process and points DISPLAY at it.
bool TestDisplayStart();
// A window manager (openbox) on the private server, started once per process
// after TestDisplayStart and stopped with the server; false when it cannot
// be started (tests that need one skip themselves then).
bool TestWindowManagerStart();
// ":N" of the running server, "" when none.
std::string TestDisplayName();
// The folder where tests keep artefacts for a person to look at
// (<build>/artefacts/), made when missing.
std::string TestArtefactFolder();

// A fixture with a real window and rendering context on the private X
// server: the framework started as the program starts it (no audio), one
// OpenGL window of the given size as display 1, its model managers and font
// list. Tests skip themselves when no X server can be started.
class GLWindowTest : public testing::Test {
 protected:
  GLWindowTest(int32_t width, int32_t height) : width_(width), height_(height) {}
  void SetUp() override;
  void TearDown() override;
  // True once SetUp opened everything (false when skipped or failed).
  bool Ready() const { return ready_; }
  // The frame's pixel at (x, y), y counted from the top, as 0xFFRRGGBB.
  uint32_t Pixel(int32_t x, int32_t y) const;

  std::unique_ptr<TestFolder> folder_;
  int window_ = 0;
  displayId display_ = 0;
  int32_t width_, height_;

 private:
  bool ready_ = false;
};
