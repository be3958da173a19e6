/*
 * Walks agents by filling walkPath and nextPoint on the agent and then using them up one footstep
 * at a time. WalkTo fills them from a path search, while WalkPathBegin, WalkPathAdd and
 * WalkPathEnd, called in that order, fill them by hand. Both ways finish by replacing the agent's
 * walk action. WalkStep then heads for the point at nextPoint and raises the index as points are
 * reached. Arrival completes the action, and walkHalt drops it. The script routines at the end
 * turn names and parameters into calls to these functions.
 */
#include "UntGameWalk.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "UntGameLayers.h"
#include "fwkLog.h"
#include "fwkMath.h"
#include "fwkScript.h"
#include "fwkUtilities.h"

namespace {

// Truncating division of 64-bit values held to 32 bits.
int32_t divTrunc(int64_t a, int64_t b) { return MathSaturate(a / b); }

void moveTo(int32_t index, int32_t x, int32_t y) { AgentMoveTo(index, x, y); }

// The last point reached: the body checked against the floor and moved onto
// the nearest floor pixel when it stands off it, the path emptied, the body
// standing facing 5 and the walk action completed.
void walkArrive(int32_t index, const std::string& logPrefix) {
  agent* a = AgentGet(index);
  if (!a) return;
  const spriteXY at = a->body->GetPosition();
  int32_t nx = at.x, ny = at.y;
  RoomPathData().NearestWalkable(nx, ny);
  if (nx != at.x || ny != at.y) {
    LogError(logPrefix + " - Walk destination (" + std::to_string(at.x) + ", " + std::to_string(at.y) +
             ") not valid.  Teleporting to walkable position (" + std::to_string(nx) + ", " + std::to_string(ny) +
             ").");
    moveTo(index, nx, ny);
  }
  a->walkPath.clear();
  a->nextPoint = 0;
  a->body->Stand(5);
  ActionComplete(a->walkAction);
}

// What a walk that ends without arriving does: the body stands on the floor
// facing 5 and the walk's actions go without completion.
void walkHalt(int32_t index) {
  agent* a = AgentGet(index);
  if (!a) return;
  a->walkPath.clear();
  a->nextPoint = 0;
  a->body->Stand(5);
  const spriteXY at = a->body->GetPosition();
  int32_t nx = at.x, ny = at.y;
  RoomPathData().NearestWalkable(nx, ny);
  moveTo(index, nx, ny);
  ActionsDropWalks(a->name);
  // The clock restarts here, so a walk begun straight after the halt waits a full walkStepInterval
  // before its first footstep.
  a->body->SetStepTime(WorldNow());
}

}  // namespace

void WalkBuildPath(agent& a, const pathPoint& from, const pathPoint& to) {
  pathPath path;
  const int32_t code = RoomPathData().PathBuild(from, to, path, false);
  // The points are taken over only on success. Any other code leaves an empty path, which is what
  // WalkTo tests to see that planning failed.
  if (code == pathBuildFound) a.walkPath = std::move(path.points);
  else a.walkPath.clear();
  if (code != pathBuildFound) LogError("WalkBuildPath - " + TPathData::PathBuildErrorText(code));
}

void WalkTo(scriptID script, threadID thread, int32_t index, const std::string& listener, int32_t x, int32_t y) {
  agent* a = AgentGet(index);
  // A locked body is left before anything changes, so a walk already under way keeps its path and
  // its action.
  if (!a || a->body->GetAnimateLock()) return;
  // Read before the path is emptied below, so that fail can tell an interrupted walk, which needs
  // walkHalt, from an agent that stood still.
  const bool wasWalking = a->IsWalking();
  a->walkPath.clear();
  a->nextPoint = 0;
  a->body->SetDirectionNext(spriteDirectionNone);
  // A walk that cannot start still ends the one before it, so that nothing
  // waits for a walk that no longer moves.
  auto fail = [&] {
    if (wasWalking) walkHalt(index);
    else ActionsDropWalks(a->name);
  };
  const TPathData& floor = RoomPathData();
  if (!floor.InBounds(x, y)) {
    LogError("WalkTo - Walk to position " + std::to_string(x) + "," + std::to_string(y) +
             " is outside the dimensions of the walk area mat.");
    fail();
    return;
  }
  const spriteXY at = a->body->GetPosition();
  pathPoint start;
  start.x = at.x;
  start.y = at.y;
  // Worked out before the clamp below and not again after it, so a start outside the map goes
  // through the nearest-floor search even when its clamped position is free.
  bool usable = floor.InBounds(start.x, start.y) && !floor.IsBlocked(start.x, start.y);
  if (!floor.InBounds(start.x, start.y)) {
    start.x = UtilClamp(start.x, 0, floor.WalkMapWidth() - 1);
    start.y = UtilClamp(start.y, 0, floor.WalkMapHeight() - 1);
  }
  if (!usable) {
    int32_t nx = start.x, ny = start.y;
    floor.NearestWalkable(nx, ny);
    if (floor.InBounds(nx, ny) && !floor.IsBlocked(nx, ny)) {
      // The shift is measured from the body's real position, not from the clamped start. A body at
      // x = -5 is clamped to 0, and if the nearest floor is at 0 it moves by 5.
      AgentMoveByWrapped(index, nx - at.x, ny - at.y);
      start.x = nx;
      start.y = ny;
    } else {
      std::string text = "The walker is not standing on the floor.  Please move the walker to the floor and try again.  X=" +
                         std::to_string(nx) + " Y=" + std::to_string(ny);
      if (floor.InBounds(nx, ny)) text += " Pixel=" + std::to_string(floor.WalkMapColorGet(nx, ny));
      LogError(text);
      fail();
      return;
    }
  }
  pathPoint target;
  target.x = x;
  target.y = y;
  floor.NearestWalkable(target.x, target.y);
  WalkBuildPath(*a, start, target);
  if (a->walkPath.empty()) {
    fail();
    return;
  }
  // Point 0 is the start, where the body already stands, so the walk heads for point 1.
  a->nextPoint = 1;
  // The old walk actions go first. Dropping is by agent name, so the other order would take the
  // new action away too.
  ActionsDropWalks(a->name);
  ActionAdd(script, thread, a->name, a->walkAction, listener, actionKindWalk);
}

void AgentWalkStop(int32_t index) {
  agent* a = AgentGet(index);
  if (a && a->IsWalking()) walkHalt(index);
}

void AgentsWalkStopAll() {
  for (int32_t i = 0; i < AgentCount(); ++i) AgentWalkStop(i);
}

void AgentWalkFinish(int32_t index, const std::string& logPrefix) {
  agent* a = AgentGet(index);
  if (!a || !a->IsWalking() || a->walkPath.empty()) return;
  // This refers into walkPath, so its coordinates must be used before walkArrive empties the path.
  const pathPoint& last = a->walkPath.back();
  moveTo(index, last.x, last.y);
  walkArrive(index, logPrefix);
}

void WalkPathBegin(int32_t index) {
  agent* a = AgentGet(index);
  if (!a) return;
  const spriteXY at = a->body->GetPosition();
  // The body's position becomes point 0, which gives WalkPathAdd a point to compare with. No
  // action exists until WalkPathEnd.
  a->walkPath.assign(1, pathPoint{at.x, at.y, true, -1});
  a->nextPoint = 0;
  a->body->SetDirectionNext(spriteDirectionNone);
}

void WalkPathAdd(int32_t index, int32_t x, int32_t y) {
  agent* a = AgentGet(index);
  if (!a) return;
  // The flag follows the plain comparison with the point before: from x = 200, adding 150 sets it
  // and adding 260 does not. A body starting from that earlier point therefore goes straight
  // across and not round the edge.
  const bool leftwards = a->walkPath.empty() || !(a->walkPath.back().x < x);
  a->walkPath.push_back(pathPoint{x, y, leftwards, -1});
}

void WalkPathEnd(scriptID script, threadID thread, int32_t index, const std::string& listener) {
  agent* a = AgentGet(index);
  if (!a || a->walkPath.empty()) return;
  a->nextPoint = 1;
  ActionsDropWalks(a->name);
  ActionAdd(script, thread, a->name, a->walkAction, listener, actionKindWalk);
}

void WalkStep(int32_t index) {
  agent* a = AgentGet(index);
  if (!a || !a->IsWalking()) return;
  TSpriteBody& body = *a->body;
  const spriteXY at = body.GetPosition();
  const pathPoint point = a->walkPath[static_cast<size_t>(a->nextPoint)];
  const int64_t width = RoomPathData().WalkMapWidth();
  // 1. The way to the point, round the edge when its flag says so.
  int64_t dx = int64_t(point.x) - at.x;
  // On a floor 640 wide, going leftwards from 10 to 630 gives 620 - 640 = -20, and going
  // rightwards from 630 to 10 gives 640 - 620 = 20.
  if (point.leftwards && at.x < point.x) dx = std::llabs(dx) - width;
  else if (!point.leftwards && at.x > point.x) dx = width - std::llabs(dx);
  int64_t dy = int64_t(point.y) - at.y;
  // Must be settled before nextPoint is raised, since both arrival branches below still ask about
  // the current point.
  const bool last = a->nextPoint + 1 >= static_cast<int32_t>(a->walkPath.size());
  // 2. Standing on the point.
  if (dx == 0 && dy == 0) {
    ++a->nextPoint;
    if (!last) return;
    moveTo(index, point.x, point.y);
    walkArrive(index, "AgentUpdate");
    return;
  }
  // 3. The direction follows the larger share of the way.
  if (std::llabs(dx) >= std::llabs(dy)) body.SetWalkDirection(dx > 0 ? 4 : 8);
  else body.SetWalkDirection(dy > 0 ? 6 : 2);
  // 4. One footstep every interval.
  const uint32_t now = WorldNow();
  // The sum is made in 64 bits so that a step time near the top of the 32-bit range does not wrap
  // and let a step through early.
  if (int64_t(now) < int64_t(body.GetStepTime()) + walkStepInterval) return;
  // Read before body.WalkStep changes the frame, while prev is read after it. The stride is the
  // difference between the two.
  const spriteXY next = body.FrameNextPoint();
  body.WalkStep();
  const spriteXY prev = body.FramePrevPoint();
  const double s = body.GetScale();
  const int32_t direction = body.GetWalkDirection();
  const bool vertical = body.IsWalking() && (direction == 2 || direction == 6);
  bool reached = false;
  if (vertical) {
    // The axis comes from the body's own direction after its step, so dy can be 0 here, and it is
    // the divisor below.
    if (dy == 0) dy = 1;
    const int32_t m = AgentRound(s * (int64_t(next.y) - prev.y));
    // The sideways part keeps the slope of the line: with dx = 30, dy = -60 and m = -8, x moves by
    // -8 * 30 / -60 = 4.
    AgentMoveByWrapped(index, divTrunc(int64_t(m) * dx, dy), m);
    const int32_t by = body.GetPosition().y;
    // An overshoot counts as reached: from y = 100 to a point at 96, a stride of -8 ends at 92, on
    // the other side.
    reached = by == point.y || (by < point.y) != (at.y < point.y);
  } else {
    if (dx == 0) dx = 1;
    const int32_t m = AgentRound(s * (int64_t(next.x) - prev.x));
    const bool wrapped = AgentMoveByWrapped(index, m, divTrunc(int64_t(m) * dy, dx));
    const int32_t bx = body.GetPosition().x;
    bool side = bx < point.x;
    // Crossing the edge swaps the sides. On a width of 640, going from 10 to 630 with m = -30
    // lands on 620. That is still below 630, but flipped it counts as past the point.
    if (wrapped) side = !side;
    reached = bx == point.x || side != (at.x < point.x);
  }
  if (reached) {
    const spriteXY there = body.GetPosition();
    // Takes back any overshoot, so the next leg starts exactly on the point.
    AgentMoveByWrapped(index, MathSaturate(int64_t(point.x) - there.x), MathSaturate(int64_t(point.y) - there.y));
    ++a->nextPoint;
    if (last) {
      // A vertical step or direction 4 ends facing 5, any other, such as 8, facing 7. The path
      // keeps its points here, with nextPoint now past the last one.
      body.Stand(vertical || direction == 4 ? 5 : 7);
      ActionComplete(a->walkAction);
    }
  }
  // Counts from this step, not from when it was due: a step due at 1100 but taken at 1130 puts the
  // next at 1230, so late steps are not made up.
  body.SetStepTime(now);
}

namespace {

// Maps script codes 0 to 3 to facings 3, 1, 5 and 7, and any other code to 0.
int32_t facingOf(int32_t code) {
  static const int32_t facings[4] = {3, 1, 5, 7};
  return code >= 0 && code < 4 ? facings[code] : 0;
}

int32_t appAgentWalkTo(scriptID s, threadID t) {
  WalkTo(s, t, AgentFind(ScriptParameterGetString(s, t, 1)), ScriptParameterGetString(s, t, 4),
         ScriptParameterGetInteger(s, t, 2), ScriptParameterGetInteger(s, t, 3));
  return 1;
}

int32_t appAgentWalkToDirection(scriptID s, threadID t) {
  const int32_t index = AgentFind(ScriptParameterGetString(s, t, 1));
  WalkTo(s, t, index, ScriptParameterGetString(s, t, 4), ScriptParameterGetInteger(s, t, 2),
         ScriptParameterGetInteger(s, t, 3));
  agent* a = AgentGet(index);
  if (!a) return 1;
  // Applied after WalkTo, which clears the next direction and would wipe an earlier setting. Codes
  // other than -1 to 3 change nothing.
  const int32_t code = ScriptParameterGetInteger(s, t, 5);
  if (code == -1) a->body->SetDirectionNext(spriteDirectionNone);
  else if (code >= 0 && code < 4) a->body->SetDirectionNext(facingOf(code));
  return 1;
}

int32_t appAgentWalkPathBegin(scriptID s, threadID t) {
  WalkPathBegin(AgentFind(ScriptParameterGetString(s, t, 1)));
  return 1;
}

int32_t appAgentWalkPathAdd(scriptID s, threadID t) {
  WalkPathAdd(AgentFind(ScriptParameterGetString(s, t, 1)), ScriptParameterGetInteger(s, t, 2),
              ScriptParameterGetInteger(s, t, 3));
  return 1;
}

int32_t appAgentWalkPathEnd(scriptID s, threadID t) {
  WalkPathEnd(s, t, AgentFind(ScriptParameterGetString(s, t, 1)), ScriptParameterGetString(s, t, 2));
  return 1;
}

int32_t appAgentWalkStop(scriptID s, threadID t) {
  AgentWalkStop(AgentFind(ScriptParameterGetString(s, t, 1)));
  return 1;
}

int32_t appAgentWalkClearAction(scriptID s, threadID t) {
  // Only the actions go. The path and nextPoint stay, so the body walks on.
  if (agent* a = AgentByName(ScriptParameterGetString(s, t, 1))) ActionsDropWalks(a->name);
  return 1;
}

}  // namespace

void WalkRoutinesRegister() {
  AgentWalkStepSet(WalkStep);
  struct entry {
    const char* name;
    scriptAppRoutine routine;
  };
  // The strings are the names the routines are registered under, so a new routine needs a row
  // here.
  static const entry entries[] = {
      {"AppAgentWalkClearAction", appAgentWalkClearAction},
      {"AppAgentWalkPathAdd", appAgentWalkPathAdd},
      {"AppAgentWalkPathBegin", appAgentWalkPathBegin},
      {"AppAgentWalkPathEnd", appAgentWalkPathEnd},
      {"AppAgentWalkStop", appAgentWalkStop},
      {"AppAgentWalkTo", appAgentWalkTo},
      {"AppAgentWalkToDirection", appAgentWalkToDirection},
  };
  for (const entry& e : entries) ScriptAppRoutineRegister(e.name, e.routine);
}
