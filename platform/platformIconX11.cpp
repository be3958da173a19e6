// The window icon on X: the _NET_WM_ICON property, which holds every size
// (SDL sets only one). Apart from the other window code because the X
// headers that SDL's window-manager information brings define names such
// as None.
#include <vector>

#include "platformInternal.h"

// After the platform's headers, whose names the X headers would shadow.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

// Sets _NET_WM_ICON on an X window through the X library SDL itself runs
// on (already loaded; nothing is linked for it). False when the window is
// no X window.
bool PlatformX11SetIcon(SDL_Window* w, const std::vector<uint32_t>& values) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!x11) return false;
  using InternAtom = unsigned long (*)(void*, const char*, int);
  using ChangeProperty = int (*)(void*, unsigned long, unsigned long, unsigned long, int, int,
                                 const unsigned char*, int);
  using Flush = int (*)(void*);
  auto intern = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
  auto change = reinterpret_cast<ChangeProperty>(dlsym(x11, "XChangeProperty"));
  auto flush = reinterpret_cast<Flush>(dlsym(x11, "XFlush"));
  bool done = false;
  if (intern && change && flush) {
    void* display = info.info.x11.display;
    unsigned long property = intern(display, "_NET_WM_ICON", 0);
    unsigned long cardinal = intern(display, "CARDINAL", 0);
    // Format-32 property data travels as one long per value.
    std::vector<long> data(values.begin(), values.end());
    constexpr int propModeReplace = 0;
    change(display, info.info.x11.window, property, cardinal, 32, propModeReplace,
           reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    flush(display);
    done = true;
  }
  dlclose(x11);
  return done;
}

