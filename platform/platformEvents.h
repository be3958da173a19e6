// Window-system events as SDL gives them, handed from the one event pump to
// the platform's own modules that listen for them (the windows' pictures,
// the input translation). Nothing above the platform includes this header:
// the program sees decoded window events (platformVideo.h) and input
// notices (platformInput.h); the platform's tests feed it system events.
//
// The pump takes every pending event from SDL and passes each, in order, to
// every registered handler. A handler registered while events are being
// dispatched sees the next event on.
#pragma once

#include <vector>

union SDL_Event;

// An ordered list of listeners {id, handler, context}, the shape of every
// listener registry of the platform. Ids start at 1; handing out works on a
// copy, so that a listener may add or remove listeners.
template <typename Handler>
class PlatformListenerList {
 public:
  int add(Handler handler, void* context) {
    if (!handler) return 0;
    entries_.push_back({nextId_, handler, context});
    return nextId_++;
  }
  void remove(int id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
  }
  template <typename Event>
  void handOut(const Event& event) const {
    std::vector<Entry> current = entries_;
    for (const Entry& e : current) e.handler(event, e.context);
  }

 private:
  struct Entry {
    int id;
    Handler handler;
    void* context;
  };
  std::vector<Entry> entries_;
  int nextId_ = 1;
};

using PlatformEventHandler = void (*)(const SDL_Event& event, void* context);

// Registers a handler; the id to remove it with (ids start at 1).
int PlatformEventHandlerAdd(PlatformEventHandler handler, void* context);
void PlatformEventHandlerRemove(int id);
// Passes one event to every handler; the event pump calls it.
void PlatformEventDispatch(const SDL_Event& event);
