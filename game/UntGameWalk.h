// UntGameWalk: agents walking over the room's floor.
//
// A walk is planned (WalkTo: the room's path tree finds a polyline from a
// usable start to the floor pixel nearest the target) or laid out point by
// point by the room script. The agent holds the points and the index of the
// point it walks to, and a walk action that a script thread can wait for or
// hear of (event 10 with the walk's listener). Every way a walk ends either
// completes that action or drops it; a walk that cannot start first stops
// the one before it, so no thread waits for a walk that no longer moves.
//
// The step (WalkStep, installed into AgentUpdate) runs at most every 100 ms
// of the in-game clock: it moves the body by the displacement the walk
// animation's frames record between "next" of one frame and "prev" of the
// next, scaled with the agent, along the line to the point, the short way
// round a wrapping floor when the point's leftwards flag says so. A point is
// reached when hit or when its side is crossed; at the last one the body
// stands (facing 5 or 7) and the walk action completes.
#pragma once

#include <cstdint>
#include <string>

#include "UntGameAgents.h"

// How often a walking body takes a step, in ms of the in-game clock.
constexpr uint32_t walkStepInterval = 100;

// Plans and starts a walk of the agent at the index to (x, y).
void WalkTo(scriptID script, threadID thread, int32_t index, const std::string& listener, int32_t x, int32_t y);
// The agent's walk path from the room's path search (empty on failure, logged).
void WalkBuildPath(agent& a, const pathPoint& from, const pathPoint& to);
// Stops a walk: path emptied, body standing on the floor facing 5, walk
// actions dropped without completion.
void AgentWalkStop(int32_t index);
// AgentWalkStop for every agent (a room is loaded).
void AgentsWalkStopAll();
// Puts a walking agent on its last point at once (a cut-scene skip): the
// point checked against the floor (logged with the prefix when moved), the
// path emptied, the body standing facing 5, the walk action completed.
void AgentWalkFinish(int32_t index, const std::string& logPrefix);

// Paths laid out by the room script.
void WalkPathBegin(int32_t index);
void WalkPathAdd(int32_t index, int32_t x, int32_t y);
void WalkPathEnd(scriptID script, threadID thread, int32_t index, const std::string& listener);

// One walk step of the agent (AgentUpdate's step 2).
void WalkStep(int32_t index);

// Installs the walk step into the agents and registers the walking routines
// ("AppAgentWalkTo", "AppAgentWalkToDirection", "AppAgentWalkPathBegin",
// "AppAgentWalkPathAdd", "AppAgentWalkPathEnd", "AppAgentWalkStop",
// "AppAgentWalkClearAction").
void WalkRoutinesRegister();
