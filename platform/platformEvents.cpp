/*
 * Wraps one file-local listener list: events reach handlers in the order added, and a null handler
 * gets id 0.
 */
#include "platformEvents.h"

namespace {

PlatformListenerList<PlatformEventHandler> handlers;

}  // namespace

int PlatformEventHandlerAdd(PlatformEventHandler handler, void* context) { return handlers.add(handler, context); }

void PlatformEventHandlerRemove(int id) { handlers.remove(id); }

void PlatformEventDispatch(const SDL_Event& event) { handlers.handOut(event); }
