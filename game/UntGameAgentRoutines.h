// UntGameAgentRoutines: the room script's hold on agents.
//
// One table names every "AppAgent*" routine but the walking ones (which
// UntGameWalk registers) with its reader and writer of stack positions; each
// reads its arguments by position, writes its result slots and returns 1,
// writing the slot's default for a name that matches no agent. The script
// object hooks draw an agent ("AppRenderAgents", the object's name less its
// first five characters), test a point against it ("AppInObjectAgents", so
// that what stands behind a foreground layer cannot be clicked) and draw an
// inventory row ("AppRenderInventory"); the render procedure
// "AppRenderDialog" draws every agent's spoken line.
#pragma once

#include "UntGameAgents.h"

// Registers the agent routines, hooks and "AppRenderDialog"; the room script source receives
// the agents' event 6.
void AgentRoutinesRegister(agentRoomScriptFunc roomScript);
