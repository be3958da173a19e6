/*
 * Searches a grid of byte values breadth first, marks what lies within a number of steps, and
 * offers one shared grid to scripts. Search and RangeMark both begin with Clear and use the same
 * visited flags and queue, so each call discards the result of the one before. Search leaves a
 * path for PathGet, RangeMark only visited flags for VisitedGet; a caller that needs both has to
 * copy the path before marking.
 */
#include "UntBFS.h"

#include <algorithm>
#include <memory>
#include <string>

#include "fwkLog.h"
#include "fwkScript.h"

TBFS::TBFS(uint16_t width, uint16_t height)
    : cells_(static_cast<size_t>(width) * height), height_(height), width_(width) {}

// The bounds test guards more than memory: on a grid 10 wide, x 10, y 0 has index 10, which is the
// cell x 0, y 1.
uint8_t TBFS::CellGet(int32_t x, int32_t y) const { return Inside(x, y) ? cells_[IndexOf(x, y)].value : 0; }

void TBFS::CellSet(int32_t x, int32_t y, uint8_t value) {
  if (Inside(x, y)) cells_[IndexOf(x, y)].value = value;
}

// A caller that reads this as "reachable" has to check the bounds itself.
bool TBFS::VisitedGet(int32_t x, int32_t y) const { return !Inside(x, y) || cells_[IndexOf(x, y)].visited != 0; }

void TBFS::Clear() {
  for (cell& c : cells_) c.visited = 0;
  // This also sizes queued_, which is empty before the first run. Cell values are left alone.
  queued_.assign(cells_.size(), 0);
  path_.clear();
  queue_.clear();
  depth_.clear();
}

void TBFS::NeighboursAppend(int32_t x, int32_t y, int32_t parent) {
  // The order decides between equally short paths: on an open grid the path from 0,0 to 1,1 goes
  // through 1,0, which is queued before 0,1.
  static const int32_t steps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  for (const auto& step : steps) {
    const int32_t nx = x + step[0], ny = y + step[1];
    if (!Inside(nx, ny) || queued_[IndexOf(nx, ny)]) continue;
    // Marked on queueing, not on the visit, so two cells with a common neighbour cannot both add
    // it and the queue never outgrows the grid.
    queued_[IndexOf(nx, ny)] = 1;
    queue_.push_back({nx, ny, parent});
  }
}

bool TBFS::Search(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
  Clear();
  if (!Inside(x1, y1) || !Inside(x2, y2)) return false;
  queue_.push_back({x1, y1, -1});
  queued_[IndexOf(x1, y1)] = 1;
  for (size_t i = 0; i < queue_.size(); ++i) {
    // A copy, since NeighboursAppend grows queue_ and may move its storage under a reference.
    const bfsEntry entry = queue_[i];
    cell& c = cells_[IndexOf(entry.x, entry.y)];
    // Cells of other values are queued too and rejected here on their turn. A start or target of
    // another value therefore makes the search fail.
    if (c.value != value || c.visited) continue;
    c.visited = 1;
    if (entry.x == x2 && entry.y == y2) {
      // Parents always lie earlier in the queue, so the walk back ends.
      for (int32_t at = static_cast<int32_t>(i); at >= 0; at = queue_[static_cast<size_t>(at)].parent)
        path_.push_back({queue_[static_cast<size_t>(at)].x, queue_[static_cast<size_t>(at)].y, 0});
      std::reverse(path_.begin(), path_.end());
      queue_.clear();
      return true;
    }
    NeighboursAppend(entry.x, entry.y, static_cast<int32_t>(i));
  }
  path_.clear();
  queue_.clear();
  return false;
}

void TBFS::RangeMark(int32_t x, int32_t y, int32_t value, int32_t steps) {
  Clear();
  if (!Inside(x, y)) return;
  queue_.push_back({x, y, -1});
  queued_[IndexOf(x, y)] = 1;
  depth_.push_back(0);
  for (size_t i = 0; i < queue_.size(); ++i) {
    const bfsEntry entry = queue_[i];
    const int32_t depth = depth_[i];
    cell& c = cells_[IndexOf(entry.x, entry.y)];
    // With negative steps even the start, at depth 0, is passed over and nothing is marked.
    if (c.value != value || c.visited || depth > steps) continue;
    c.visited = 1;
    // Neighbours one step further than allowed would only be passed over.
    if (depth >= steps) continue;
    NeighboursAppend(entry.x, entry.y, static_cast<int32_t>(i));
    // Gives each entry just appended its depth, keeping depth_ index for index with queue_.
    depth_.resize(queue_.size(), depth + 1);
  }
  queue_.clear();
  depth_.clear();
}

// --- the scripts' shared grid ------------------------------------------------------

namespace {

std::unique_ptr<TBFS> shared;

int32_t appBFSInit(scriptID s, threadID t) {
  const int32_t width = ScriptParameterGetInteger(s, t, 1), height = ScriptParameterGetInteger(s, t, 2);
  // The product is taken in 64 bits, as 65535 x 65535 does not fit in 32. A refused size leaves an
  // earlier grid in place.
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || int64_t(width) * height > bfsCellsMax) {
    LogError("AppBFSInit - Invalid grid size " + std::to_string(width) + " x " + std::to_string(height) +
             ".  Grid not created.");
    return 1;
  }
  // The old grid goes first, so two large grids are never held at once.
  shared.reset();
  shared = std::make_unique<TBFS>(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
  return 1;
}

int32_t appBFSCellSet(scriptID s, threadID t) {
  // Values keep their low 8 bits, so 256 is stored as 0.
  if (shared)
    shared->CellSet(ScriptParameterGetInteger(s, t, 1) - 1, ScriptParameterGetInteger(s, t, 2) - 1,
                    static_cast<uint8_t>(ScriptParameterGetInteger(s, t, 3)));
  return 1;
}

int32_t appBFSCellGet(scriptID s, threadID t) {
  ScriptParameterSetInteger(
      s, t, 3,
      shared ? shared->CellGet(ScriptParameterGetInteger(s, t, 1) - 1, ScriptParameterGetInteger(s, t, 2) - 1) : 0);
  return 1;
}

int32_t appBFSSearch(scriptID s, threadID t) {
  bool found = shared && shared->Search(ScriptParameterGetInteger(s, t, 1) - 1, ScriptParameterGetInteger(s, t, 2) - 1,
                                        ScriptParameterGetInteger(s, t, 3) - 1, ScriptParameterGetInteger(s, t, 4) - 1,
                                        ScriptParameterGetInteger(s, t, 5));
  ScriptParameterSetBoolean(s, t, 6, found);
  return 1;
}

int32_t appBFSPathGet(scriptID s, threadID t) {
  int32_t x = -1, y = -1;
  const int32_t index = ScriptParameterGetInteger(s, t, 1);
  if (shared) {
    const TBFSPath path = shared->PathGet();
    // The index counts from 0, unlike the coordinates. Past the end, or after a failed search, x
    // and y stay -1 and parameter 4 becomes false.
    if (index >= 0 && static_cast<size_t>(index) < path.size()) {
      x = path[static_cast<size_t>(index)].x + 1;
      y = path[static_cast<size_t>(index)].y + 1;
    }
  }
  ScriptParameterSetInteger(s, t, 2, x);
  ScriptParameterSetInteger(s, t, 3, y);
  ScriptParameterSetBoolean(s, t, 4, x != -1 && y != -1);
  return 1;
}

}  // namespace

void BFSRoutinesRegister() {
  struct routine {
    const char* name;
    scriptAppRoutine code;
  };
  const routine routines[] = {
      {"AppBFSInit", appBFSInit},       {"AppBFSCellSet", appBFSCellSet}, {"AppBFSCellGet", appBFSCellGet},
      {"AppBFSSearch", appBFSSearch},   {"AppBFSPathGet", appBFSPathGet},
  };
  for (const routine& r : routines) ScriptAppRoutineRegister(r.name, r.code);
}

void BFSSharedFree() { shared.reset(); }
