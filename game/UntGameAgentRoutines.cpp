#include "UntGameAgentRoutines.h"

#include "fwkScript.h"

void AgentRoutinesRegister(agentRoomScriptFunc roomScript) { AgentsRoomScriptSourceSet(roomScript); }
