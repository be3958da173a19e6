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

union SDL_Event;

using PlatformEventHandler = void (*)(const SDL_Event& event, void* context);

// Registers a handler; the id to remove it with (ids start at 1).
int PlatformEventHandlerAdd(PlatformEventHandler handler, void* context);
void PlatformEventHandlerRemove(int id);
// Passes one event to every handler; the event pump calls it.
void PlatformEventDispatch(const SDL_Event& event);
