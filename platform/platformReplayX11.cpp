// The X side of the harness's frame gate (platformReplay.cpp): a round trip
// to the X server, so that every event the server made before it is in the
// client's queue, and a look at that queue without taking anything from it.
// Apart from the other platform code because the X headers that SDL's
// window-manager information brings define names such as None.
#include "platformInternal.h"

// After the platform's headers, whose names the X headers would shadow.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace {

struct x11Calls {
  bool tried = false;
  Display* display = nullptr;
  int (*sync)(Display*, Bool) = nullptr;
  Bool (*checkIf)(Display*, XEvent*, Bool (*)(Display*, XEvent*, XPointer), XPointer) = nullptr;
  int inputOpcode = -1;  // the X input extension's major opcode, -1 when absent
};

x11Calls x11;

// The X input extension's events, by the type in their header (the data
// behind it is not fetched, so the event stays as it was). SDL asks for
// these instead of the core pointer events, and for raw events on the root.
void countInputExtension(const XGenericEvent& event, PlatformX11Queued& queued) {
  if (x11.inputOpcode < 0 || event.extension != x11.inputOpcode) {
    ++queued.other;
    return;
  }
  enum : int {
    keyPress = 2, keyRelease = 3, buttonPress = 4, buttonRelease = 5, motion = 6, focusIn = 9, focusOut = 10,
    rawKeyPress = 13, rawKeyRelease = 14, rawButtonPress = 15, rawButtonRelease = 16, rawMotion = 17
  };
  switch (event.evtype) {
    case keyPress: case rawKeyPress: ++queued.keyDown; break;
    case keyRelease: case rawKeyRelease: ++queued.keyUp; break;
    case buttonPress: case rawButtonPress: ++queued.buttonDown; break;
    case buttonRelease: case rawButtonRelease: ++queued.buttonUp; break;
    case motion: case rawMotion: ++queued.motion; break;
    case focusIn: case focusOut: ++queued.focus; break;
    default: ++queued.other; break;
  }
}

// Counts the event and leaves it in the queue.
Bool countEvent(Display*, XEvent* event, XPointer argument) {
  auto* queued = reinterpret_cast<PlatformX11Queued*>(argument);
  switch (event->type) {
    case ButtonPress: ++queued->buttonDown; break;
    case ButtonRelease: ++queued->buttonUp; break;
    case KeyPress: ++queued->keyDown; break;
    case KeyRelease: ++queued->keyUp; break;
    case MotionNotify: ++queued->motion; break;
    case FocusIn:
    case FocusOut: ++queued->focus; break;
    case GenericEvent: countInputExtension(event->xgeneric, *queued); break;
    default: ++queued->other; break;
  }
  return False;
}

}  // namespace

bool PlatformX11GateAttach(SDL_Window* window) {
  if (x11.display) return true;
  if (x11.tried || !window) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  x11.tried = true;
  // SDL has the library loaded already; this only takes another reference,
  // kept for the process's life.
  void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  x11.sync = reinterpret_cast<decltype(x11.sync)>(dlsym(library, "XSync"));
  x11.checkIf = reinterpret_cast<decltype(x11.checkIf)>(dlsym(library, "XCheckIfEvent"));
  using QueryExtension = Bool (*)(Display*, const char*, int*, int*, int*);
  auto query = reinterpret_cast<QueryExtension>(dlsym(library, "XQueryExtension"));
  if (!x11.sync || !x11.checkIf || !query) return false;
  x11.display = info.info.x11.display;
  int opcode = 0, event = 0, error = 0;
  if (query(x11.display, "XInputExtension", &opcode, &event, &error)) x11.inputOpcode = opcode;
  return true;
}

void PlatformX11GateSync() {
  if (x11.display) x11.sync(x11.display, False);
}

PlatformX11Queued PlatformX11GateQueued() {
  PlatformX11Queued queued;
  if (!x11.display) return queued;
  XEvent unused;
  // The predicate sees every queued event (and those read from the
  // connection now) and refuses each, so nothing is taken.
  x11.checkIf(x11.display, &unused, countEvent, reinterpret_cast<XPointer>(&queued));
  return queued;
}
