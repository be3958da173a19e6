#include "platformEvents.h"

#include <vector>

namespace {

struct Registration {
  int id;
  PlatformEventHandler handler;
  void* context;
};

std::vector<Registration> handlers;
int nextId = 1;

}  // namespace

int PlatformEventHandlerAdd(PlatformEventHandler handler, void* context) {
  if (!handler) return 0;
  handlers.push_back({nextId, handler, context});
  return nextId++;
}

void PlatformEventHandlerRemove(int id) {
  std::erase_if(handlers, [id](const Registration& r) { return r.id == id; });
}

void PlatformEventDispatch(const SDL_Event& event) {
  // A copy, so that a handler may add or remove handlers.
  std::vector<Registration> current = handlers;
  for (const Registration& r : current) r.handler(event, r.context);
}
