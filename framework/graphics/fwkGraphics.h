// fwkGraphics: rendering displays, monitors and video modes, the global GL
// switches, and the drawing side of a display (frames, viewports, depth-only
// passes and the module's own matrix stacks).
//
// A display is a window that the game made (the platform's window id), the
// device-context token and the OpenGL context on it, the index of its monitor
// and the video mode it wants in full screen. Displays live in one list in
// creation order and are named by ids that only grow; the start-up probe (a
// display named "application" on the platform's hidden application window,
// opened to read the renderer and closed again) gives its id back, so the
// game's first display is display 1. The probe runs in GraphicsInit unless
// the program asked for it to wait (GraphicsProbeDefer, before the module
// starts): then it runs at GraphicsProbe, which the program calls when it
// has a moment with nothing to do, or at the latest when something needs
// what it reads or a display is added, so the ids stay the same.
// The probe's rendering context is not thrown away: the first display that
// creates a context on a window of the same pixel format takes it over (with
// the viewport a new context would take from that window), which saves the
// driver's second context creation at the start of the game.
//
// Monitors and their modes are read once at start-up, both from the same
// enumeration (the platform's monitor index). Each monitor keeps all its modes
// of at least 640 x 480 at 16 bits, in the order of a three-scan insertion
// (width, then height, then bits), and a unique list with refresh-rate
// variants collapsed; mode indices that reach the game and its scripts count
// entries of the unique list, so the insertion order is part of the contract.
//
// Full-screen switch order (the game drives it): ignore display-change
// notices, release GPU resources, free every context, change the monitors'
// modes, restyle the windows, recreate the contexts, rebuild resources,
// accept notices again. Accepting notices again also makes the current
// monitor settings the baseline for the next change report, so the program's
// own switch is not reported back to it.
//
// Matrices: the module's modelview and projection stacks are the only truth;
// every change of a top matrix is loaded into OpenGL with glLoadMatrixf and
// OpenGL's own matrices are never read.
//
// Adding a display makes sure the model managers exist, gives it a font list
// and registers its window with the input module; closing one undoes that
// and frees all five model managers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fwkMath.h"

struct displayMode {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  int32_t modeNumber = 0;  // the platform's index of the mode on its monitor
};

using displayId = int32_t;
using matrixMode = uint8_t;  // 0 modelview, 1 projection

// A viewport in OpenGL order.
struct graphicsRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

void GraphicsInit();
void GraphicsFinal();
// The next GraphicsInit leaves its start-up probe for GraphicsProbe.
void GraphicsProbeDefer();
// Runs the start-up probe when it is still to run; otherwise nothing.
void GraphicsProbe();
// True while the start-up probe is still to run.
bool GraphicsProbePending();

// The client size of a display's window; the game registers its answer
// before it adds a display. Without one the window's drawable size is used.
using graphicsDimensionsFunc = void (*)(displayId id, int32_t& width, int32_t& height);
void GraphicsSetDimensionsHandler(graphicsDimensionsFunc handler);

// Modules above this one that keep per-display data (the model managers, the
// fonts) register a pair of hooks once, before the first display is added:
// adding a display calls every opening hook in registration order, then
// input (below this module) learns of the display's window; closing a
// display tells input first, then calls the closing hooks in reverse
// registration order. Registering the same pair again changes nothing, and
// the list outlives GraphicsFinal.
using graphicsDisplayHook = void (*)(displayId id);
void GraphicsDisplayHooksAdd(graphicsDisplayHook opened, graphicsDisplayHook closing);

// --- displays ----------------------------------------------------------------

displayId GraphicsDisplayAdd(int window, const std::string& name, int32_t monitor);
void GraphicsDisplayClose(displayId id);
bool GraphicsDisplayCreateRC(displayId id);
bool GraphicsDisplayFreeRC(int32_t index);
void GraphicsDisplaysFreeRC();
void GraphicsDisplaysRecreateRC();
bool GraphicsDisplayExists(displayId id);
bool GraphicsDisplayMakeCurrent(displayId id);
void GraphicsDisplaySetWindow(displayId id, int window);
int32_t GraphicsDisplayGetMonitor(displayId id);
void GraphicsDisplayResize(displayId id, const displayMode& mode);
displayMode GraphicsDisplayGetMode(displayId id, int32_t modeIndex);
int32_t GraphicsDisplayGetModeIndex(displayId id);
int32_t GraphicsDisplayGetWidth(displayId id);
int32_t GraphicsDisplayGetHeight(displayId id);
void GraphicsDisplayGetDimensions(displayId id, int32_t& width, int32_t& height);
bool GraphicsAdapterIsAccelerated(int window);

// Inspection: the number of displays, a display's window (0 when not listed),
// whether it has a context, and its stored mode.
int32_t GraphicsDisplayCount();
int GraphicsDisplayGetWindow(displayId id);
bool GraphicsDisplayHasContext(displayId id);
displayMode GraphicsDisplayGetStoredMode(displayId id);
// What the start-up probe read under its context ("" when it had none).
std::string GraphicsRendererName();
std::string GraphicsVendorName();

// --- monitors and modes --------------------------------------------------------

void GraphicsMonitorsEnumerate();
void GraphicsMonitorEnumModes(int32_t monitor, uint16_t minWidth, uint16_t minHeight, uint16_t minBits);
void GraphicsMonitorUniqueModes(int32_t monitor);
int32_t GraphicsMonitorCount();
// The all-modes list or the unique list of a monitor (empty when out of range).
std::vector<displayMode> GraphicsMonitorModes(int32_t monitor, bool unique);
displayMode GraphicsMonitorFindMode(int32_t monitor, int32_t width, int32_t height, int32_t bits);
int32_t GraphicsMonitorFindModeIndex(int32_t monitor, int32_t width, int32_t height, int32_t bits);
displayMode GraphicsMonitorGetMode(int32_t monitor, int32_t index);
std::string GraphicsMonitorModeText(int32_t monitor, int32_t index);
bool GraphicsMonitorSetResolution(int32_t monitor, int32_t modeNumber);
bool GraphicsMonitorsRestoreDesktop();

// --- full screen and display changes ----------------------------------------

void GraphicsSetFullscreen(bool on);
bool GraphicsFullscreenGet();
void GraphicsDisplayChangeIgnore(bool ignore);
void GraphicsDisplayChangedSet();
bool GraphicsDisplayChangedTake();

// --- GL switches and errors --------------------------------------------------

void GraphicsSetCulling(int32_t mode);
void GraphicsSetVSync(bool on);
bool GraphicsVSyncActive();
void GraphicsSetFlush(bool on);
std::string GraphicsErrorText(uint32_t code);
void GraphicsLogError(uint32_t code, const std::string& context);
uint32_t GraphicsCheckError(const std::string& context);

// --- frame and surface ---------------------------------------------------------

void GraphicsRenderBegin(displayId id);
void GraphicsRenderEnd(displayId id);
void GraphicsSet2D(int32_t width, int32_t height);
void GraphicsViewportGet(graphicsRect& rect);
void GraphicsViewportSet(int32_t x, int32_t y, int32_t width, int32_t height);
void GraphicsViewportSetRect(const graphicsRect& rect);
void GraphicsClearColor(float r, float g, float b, float a);
void GraphicsFinish();
// RGBA bytes, rows bottom-up; the buffer is sized width x height x 4. False
// for a negative size.
bool GraphicsReadPixels(int32_t x, int32_t y, int32_t width, int32_t height,
                        std::vector<uint8_t>& buffer);

// --- depth ---------------------------------------------------------------------

void GraphicsDepthTest(bool on);
void GraphicsClearDepth();
void GraphicsDepthWriteBegin();
void GraphicsDepthWriteEnd();

// --- matrices ------------------------------------------------------------------

void GraphicsMatrixModeSet(matrixMode mode);
void GraphicsMatrixLoad(const matrix4x4& m);
void GraphicsMatrixIdentity();
void GraphicsMatrixMultiply(const matrix4x4& m);
void GraphicsMatrixOrtho(double left, double right, double bottom, double top, double nearZ,
                         double farZ);
void GraphicsMatrixRotate(float angle, float x, float y, float z);
void GraphicsMatrixTranslate(const vector3& v);
void GraphicsMatrixPush();
void GraphicsMatrixPop();
void GraphicsMatrixUpload();
// The top of a stack (identity when it is empty) and its depth, for tests.
matrix4x4 GraphicsMatrixTop(matrixMode mode);
int32_t GraphicsMatrixDepth(matrixMode mode);
