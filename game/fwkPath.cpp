// fwkPath: the walk map, the path tree reader, lines of sight and the route
// search (see the header).
//
// The reader works on the whole file in memory with a cursor that knows how
// many bytes are left, so every count is checked before anything is
// allocated for it. It fills a fresh set of rooms, doors and journeys and
// hands them over only when the file was read whole.
#include "fwkMath.h"
#include "fwkPath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fwkDataFile.h"
#include "fwkLog.h"
#include "fwkUtilities.h"

namespace {

const char* const kHeaderPrefix = "Path File ";

// PathBuildErrorText's table, by code from 1.
const char* const kBuildTexts[] = {
    "",
    "No path exists between the start and end points.  The tree may be incomplete.",
    "The end point is in a place that cannot see any nodes in the path tree.  No path exists.",
    "The start point is in a place that cannot see any nodes in the path tree.  No path exists.",
    "No paths exist that connect the start room and the end room.",
    "The start room does not exist.",
    "The end room does not exist.",
};

// The version of a header line: "Path File " then M.m (see the file format).
void versionParse(const std::string& line, int32_t& major, int32_t& minor) {
  major = 0;
  minor = 0;
  if (line.compare(0, std::strlen(kHeaderPrefix), kHeaderPrefix) != 0) return;
  std::string rest = UtilTrim(line.substr(std::strlen(kHeaderPrefix)));
  size_t dot = rest.find('.');
  if (dot == std::string::npos || dot == 0) return;
  int32_t m = 0, n = 0;
  if (!UtilStringToInt32(UtilTrim(rest.substr(0, dot)), m)) return;
  if (!UtilStringToInt32(UtilTrim(rest.substr(dot + 1)), n)) return;  // M becomes 0 as well
  major = m;
  minor = n;
}

// A line that holds an integer above 0, else 0.
int32_t positiveOrZero(const std::string& line) {
  int32_t value = 0;
  return UtilStringToInt32(line, value) && value > 0 ? value : 0;
}

}  // namespace

// --- the reader ------------------------------------------------------------------

// Reads one path file held in memory into the path data. Refusal means the
// binary part (or a node count) asks for more than the file holds or names
// an index outside its table.
class pathReader {
 public:
  pathReader(const utilArrayByte& bytes, TPathData& data) : bytes_(bytes), data_(data) {}

  bool Read() {
    int32_t major = 0, minor = 0;
    versionParse(Line(), major, minor);
    if (!(major == 1 || major == 2 || (major == 3 && minor <= 0))) return true;  // nothing more is read
    int32_t color = 0;
    if (UtilStringToInt32(Line(), color)) data_.walkColor_ = static_cast<uint32_t>(color);
    if (UtilStringToInt32(Line(), color)) data_.blockColor_ = static_cast<uint32_t>(color);
    data_.BlockTableRefresh();
    data_.wraps_ = (major > 1 || minor > 0) && Line() == "1";
    int32_t roomCount = major >= 3 ? positiveOrZero(Line()) : 1;
    // A room takes at least one line (one byte) of the file.
    if (roomCount > 1 && static_cast<size_t>(roomCount) > Left()) return false;
    for (int32_t i = 0; i < roomCount; ++i) {
      auto room = std::make_unique<TPathRoom>(&data_);
      if (!RoomRead(*room, major)) return false;
      rooms_.push_back(std::move(room));
    }
    if (major > 2 && !(DoorsRead() && JourneysRead())) return false;
    return true;
  }

  std::vector<std::unique_ptr<TPathRoom>> rooms_;
  std::vector<pathDoor> doors_;
  std::vector<pathJourney> journeys_;

 private:
  size_t Left() const { return bytes_.size() - at_; }

  // As the data-file layer reads a line: up to CR, line feeds dropped.
  std::string Line() {
    std::string line;
    while (at_ < bytes_.size()) {
      char c = static_cast<char>(bytes_[at_++]);
      if (c == '\r') break;
      if (c != '\n') line += c;
    }
    return line;
  }

  bool I32(int32_t& value) {
    if (Left() < 4) return false;
    uint32_t v = uint32_t(bytes_[at_]) | uint32_t(bytes_[at_ + 1]) << 8 | uint32_t(bytes_[at_ + 2]) << 16 |
                 uint32_t(bytes_[at_ + 3]) << 24;
    at_ += 4;
    value = static_cast<int32_t>(v);
    return true;
  }

  // A count of items of at least itemBytes each that the rest of the file can hold.
  bool Count(int32_t& count, size_t itemBytes) {
    return I32(count) && count >= 0 && static_cast<uint64_t>(count) * itemBytes <= Left();
  }

  bool RoomRead(TPathRoom& room, int32_t major) {
    if (major > 2) room.name_ = Line();
    int32_t n = positiveOrZero(Line());
    if (n == 0) return true;
    // Each node takes three lines; a version-1 table is computed from the nodes.
    if (static_cast<uint64_t>(n) * 3 > Left()) return false;
    if (major <= 1 && n > pathNodeCountComputedMax) return false;
    room.nodes_.resize(static_cast<size_t>(n));
    for (pathNode& node : room.nodes_) {
      node.x = positiveOrZero(Line());
      node.y = positiveOrZero(Line());
      int32_t neighbours = positiveOrZero(Line());
      if (static_cast<size_t>(neighbours) > Left()) return false;
      for (int32_t k = 0; k < neighbours; ++k) {
        int32_t index = 0;
        if (UtilStringToInt32(Line(), index) && index >= 0 && index < n) node.neighbours.push_back(index);
      }
    }
    if (major <= 1) {
      room.PrecomputePaths(data_.pump_);
      return true;
    }
    return TableRead(room, n);
  }

  bool TableRead(TPathRoom& room, int32_t n) {
    if (Left() < 1) return false;
    ++at_;  // the line feed of the last text line
    uint64_t entries = static_cast<uint64_t>(n) * static_cast<uint64_t>(n);
    if (entries * 8 > Left()) return false;
    room.lookup_.entries.resize(static_cast<size_t>(entries));
    uint64_t used = 0;
    for (pathLookupEntry& entry : room.lookup_.entries) {
      I32(entry.distance);
      I32(entry.pathIndex);
      if (entry.pathIndex != -1) ++used;
    }
    // Every used entry brings one node path of at least its count.
    if (used * 4 > Left()) return false;
    room.lookup_.paths.resize(static_cast<size_t>(used));
    for (pathIndexList& path : room.lookup_.paths) {
      int32_t count = 0;
      if (!Count(count, 4)) return false;
      path.resize(static_cast<size_t>(count));
      for (int32_t& node : path) {
        I32(node);
        if (node < 0 || node >= n) return false;
      }
    }
    for (const pathLookupEntry& entry : room.lookup_.entries) {
      if (entry.pathIndex != -1 && (entry.pathIndex < 0 || static_cast<uint64_t>(entry.pathIndex) >= used))
        return false;
      if (entry.pathIndex != -1 && entry.distance < 0) room.negativeDistances_ = true;
    }
    return true;
  }

  bool DoorsRead() {
    int32_t count = 0;
    if (!Count(count, 2 + 6 * 4)) return false;
    doors_.resize(static_cast<size_t>(count));
    for (pathDoor& door : doors_) {
      if (Left() < 2) return false;
      size_t length = size_t(bytes_[at_]) | size_t(bytes_[at_ + 1]) << 8;
      at_ += 2;
      if (length > Left()) return false;
      door.name.assign(reinterpret_cast<const char*>(bytes_.data() + at_), length);
      at_ += length;
      if (!(I32(door.roomA) && I32(door.xA) && I32(door.yA) && I32(door.roomB) && I32(door.xB) && I32(door.yB)))
        return false;
    }
    return true;
  }

  bool JourneysRead() {
    int32_t count = 0;
    if (!Count(count, 4 * 4)) return false;
    journeys_.resize(static_cast<size_t>(count));
    for (pathJourney& journey : journeys_) {
      int32_t legs = 0;
      if (!(I32(journey.startRoom) && I32(journey.endRoom) && I32(journey.distance) && Count(legs, 3 * 4)))
        return false;
      journey.legs.resize(static_cast<size_t>(legs));
      for (pathJourneyLeg& leg : journey.legs) {
        int32_t points = 0;
        if (!(I32(leg.room) && I32(leg.door) && Count(points, 2 * 4))) return false;
        leg.points.resize(static_cast<size_t>(points));
        for (pathPoint& point : leg.points) {
          I32(point.x);
          I32(point.y);
        }
      }
    }
    return true;
  }

  const utilArrayByte& bytes_;
  TPathData& data_;
  size_t at_ = 0;
};

// --- TPathData ---------------------------------------------------------------------

bool TPathData::PathsLoad(const std::string& fileName) {
  doors_.clear();
  journeys_.clear();
  rooms_.clear();
  if (fileName.empty()) return true;
  utilArrayByte bytes;
  if (!DataFileReadWhole(fileName, bytes)) {
    LogError("TPathData.PathsLoad - Unable to open path data file " + UtilQuoted(fileName) + ".");
    return false;
  }
  pathReader reader(bytes, *this);
  if (!reader.Read()) {
    LogError("TPathData.PathsLoad - Invalid path data in file " + UtilQuoted(fileName) + ".  No path tree loaded.");
    return false;
  }
  rooms_ = std::move(reader.rooms_);
  doors_ = std::move(reader.doors_);
  journeys_ = std::move(reader.journeys_);
  return true;
}

void TPathData::WalkMapLoad(const std::string& fileName) {
  if (fileName.empty()) {
    MatDataClear(walkMap_);
  } else {
    walkMap_ = MatOpen(fileName);
  }
  BlockTableRefresh();
}

namespace {

// A map whose sides and pixels agree, so that every pixel lookup stays inside.
bool mapWhole(const matData& map) {
  return MatDataIsValid(map) && map.width > 0 && map.height > 0 &&
         map.pixels.size() == static_cast<size_t>(map.width) * static_cast<size_t>(map.height);
}

}  // namespace

void TPathData::WalkMapSet(const matData& map) {
  walkMap_ = mapWhole(map) ? map : matData();
  BlockTableRefresh();
}

void TPathData::RoomMapSet(const matData& map) {
  roomMap_ = mapWhole(map) ? map : matData();
}

void TPathData::BlockTableRefresh() {
  std::memset(blockedEntry_, 0, sizeof blockedEntry_);
  for (size_t i = 0; i < walkMap_.entries.size() && i < 256; ++i)
    blockedEntry_[i] = walkMap_.entries[i].color == blockColor_;
}

int32_t TPathData::WalkMapWidth() const { return walkMap_.pixels.empty() ? 0 : walkMap_.width; }
int32_t TPathData::WalkMapHeight() const { return walkMap_.pixels.empty() ? 0 : walkMap_.height; }

bool TPathData::InBounds(int32_t x, int32_t y) const {
  return !walkMap_.pixels.empty() && x >= 0 && x < walkMap_.width && y >= 0 && y < walkMap_.height;
}

uint32_t TPathData::WalkMapColorGet(int32_t x, int32_t y) const {
  if (!InBounds(x, y)) return 0;
  uint8_t index = walkMap_.pixels[static_cast<size_t>(y) * static_cast<size_t>(walkMap_.width) +
                                  static_cast<size_t>(x)];
  return index < walkMap_.entries.size() ? walkMap_.entries[index].color : 0;
}

bool TPathData::IsBlocked(int32_t x, int32_t y) const { return InBounds(x, y) && BlockedAt(x, y); }

int64_t TPathData::Distance(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  // Differences of 32-bit values reach 2^32, their squares 2^64: sum them wide.
  const int64_t dx = int64_t(ax) - bx, dy = int64_t(ay) - by;
  const uint64_t adx = static_cast<uint64_t>(dx < 0 ? -dx : dx), ady = static_cast<uint64_t>(dy < 0 ? -dy : dy);
  const unsigned __int128 sum = static_cast<unsigned __int128>(adx) * adx + static_cast<unsigned __int128>(ady) * ady;
  return static_cast<int64_t>(std::nearbyint(std::sqrt(static_cast<long double>(sum))));
}

// One 8-connected walk from a to b over dx columns (the plain or the wrapped
// difference) and by - ay rows, testing every pixel stepped onto. It gives up
// after |dx| + |dy| + 2 steps, more than a walk that reaches b ever takes.
bool TPathData::Walk(int32_t ax, int32_t ay, int32_t bx, int32_t by, int64_t dx, bool wrapped) const {
  if (!InBounds(ax, ay) || !InBounds(bx, by) || BlockedAt(ax, ay)) return false;
  const int64_t dy = int64_t(by) - ay;
  const int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const int64_t width = walkMap_.width;
  int64_t x = ax, y = ay, e = 0;
  const int64_t bound = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) + 2;
  for (int64_t step = 0; step < bound; ++step) {
    if (x == bx && y == by) return true;
    const int64_t ex = e + dy * sx, ey = e - dx * sy, ed = ex + ey - e;
    const int64_t aex = std::llabs(ex), aey = std::llabs(ey), aed = std::llabs(ed);
    bool stepX, stepY;
    if (aex < aed) {
      stepX = aey >= aex;
      stepY = !stepX;
    } else {
      stepX = aey >= aed;  // diagonal, else y
      stepY = true;
    }
    if (stepX) x += sx;
    if (stepY) y += sy;
    e = stepX && stepY ? ed : stepX ? ex : ey;
    if (wrapped) x = x < 0 ? x + width : x >= width ? x - width : x;
    if (x < 0 || x >= width || y < 0 || y >= walkMap_.height) return false;
    if (BlockedAt(static_cast<int32_t>(x), static_cast<int32_t>(y))) return false;
  }
  return x == bx && y == by;
}

bool TPathData::LineOfSight(int32_t ax, int32_t ay, int32_t bx, int32_t by) const {
  return Walk(ax, ay, bx, by, int64_t(bx) - ax, false);
}

bool TPathData::LineOfSightWrapped(int32_t ax, int32_t ay, int32_t bx, int32_t by) const {
  if (!wraps_) return false;
  const int64_t width = walkMap_.width;
  const int64_t dx = ax < bx ? int64_t(bx) - ax - width : int64_t(bx) + width - ax;
  return Walk(ax, ay, bx, by, dx, true);
}

void TPathData::NearestWalkable(int32_t& x, int32_t& y) const {
  if (!InBounds(x, y) || WalkMapColorGet(x, y) == walkColor_) return;
  const int32_t width = walkMap_.width, height = walkMap_.height;
  // The walk-colour entries, so that the flood tests one byte per pixel.
  bool walkable[256] = {};
  for (size_t i = 0; i < walkMap_.entries.size() && i < 256; ++i) walkable[i] = walkMap_.entries[i].color == walkColor_;
  std::vector<uint8_t> marked(walkMap_.pixels.size(), 0);
  std::vector<int32_t> queue;
  queue.reserve(4096);
  auto push = [&](int32_t px, int32_t py) {
    size_t index = static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px);
    if (marked[index]) return;
    marked[index] = 1;
    queue.push_back(static_cast<int32_t>(index));
  };
  push(x, y);
  for (size_t head = 0; head < queue.size(); ++head) {
    const int32_t index = queue[head];
    const int32_t px = index % width, py = index / width;
    if (walkable[walkMap_.pixels[static_cast<size_t>(index)]]) {
      x = px;
      y = py;
      return;
    }
    if (py < height - 1) push(px, py + 1);
    if (px < width - 1) push(px + 1, py);
    else if (wraps_) push(0, py);
    if (py > 0) push(px, py - 1);
    if (px > 0) push(px - 1, py);
    else if (wraps_) push(width - 1, py);
  }
}

const TPathRoom* TPathData::Room(int32_t index) const {
  return index >= 0 && index < RoomCount() ? rooms_[static_cast<size_t>(index)].get() : nullptr;
}

int32_t TPathData::RoomOf(const pathPoint& point) const {
  if (!MatDataIsValid(roomMap_)) return rooms_.size() == 1 ? 0 : -1;
  const std::string name = MatGetEntryName(roomMap_, point.x, point.y);
  for (int32_t i = 0; i < RoomCount(); ++i)
    if (UtilSameText(rooms_[static_cast<size_t>(i)]->Name(), name)) return i;
  return -1;
}

int32_t TPathData::PathBuild(const pathPoint& from, const pathPoint& to, pathPath& path, bool crossRooms) const {
  path = pathPath();
  const int32_t start = RoomOf(from);
  if (start < 0) return pathBuildNoStartRoom;
  const int32_t end = RoomOf(to);
  if (end < 0) return pathBuildNoEndRoom;
  // Journeys between rooms are kept but not searched.
  if (start != end) return crossRooms ? pathBuildNoJourney : pathBuildNoPath;
  int32_t code = rooms_[static_cast<size_t>(start)]->Search(from, to, path);
  if (code != pathBuildFound) path = pathPath();
  return code;
}

std::string TPathData::PathBuildErrorText(int32_t code) {
  if (code >= 1 && code <= 7) return kBuildTexts[code - 1];
  return "Unrecognized path build error: " + std::to_string(code);
}

// --- TPathRoom ---------------------------------------------------------------------

pathLookupEntry TPathRoom::LookupEntry(int32_t s, int32_t e) const {
  const int64_t n = NodeCount();
  if (s < 0 || e < 0 || s >= n || e >= n || lookup_.entries.empty()) return {};
  return lookup_.entries[static_cast<size_t>(s + e * n)];
}

namespace {

pathPoint pointAt(int32_t x, int32_t y, const pathPoint* previous) {
  pathPoint point;
  point.x = x;
  point.y = y;
  point.leftwards = previous ? previous->x >= x : true;
  return point;
}

pathPoint firstPoint(const pathPoint& from) { return pointAt(from.x, from.y, nullptr); }

}  // namespace

int32_t TPathRoom::Search(const pathPoint& from, const pathPoint& to, pathPath& path) const {
  const TPathData& data = *owner_;
  pathPath direct, wrapped;
  if (data.LineOfSight(from.x, from.y, to.x, to.y)) {
    direct.distance = TPathData::Distance(from.x, from.y, to.x, to.y);
    direct.points = {firstPoint(from), pointAt(to.x, to.y, &from)};
  }
  if (data.LineOfSightWrapped(from.x, from.y, to.x, to.y)) {
    const int32_t width = data.WalkMapWidth();
    const int32_t shifted = from.x < to.x ? to.x - width : to.x < from.x ? to.x + width : to.x;
    wrapped.distance = TPathData::Distance(from.x, from.y, shifted, to.y);
    pathPoint end = pointAt(to.x, to.y, nullptr);
    end.leftwards = from.x < to.x;
    wrapped.points = {firstPoint(from), end};
  }
  const bool hasDirect = direct.distance >= 0, hasWrapped = wrapped.distance >= 0;
  if (hasDirect && hasWrapped) {
    path = wrapped.distance < direct.distance ? wrapped : direct;
    return pathBuildFound;
  }
  if (hasDirect && !data.Wraps()) {
    path = direct;
    return pathBuildFound;
  }
  path = hasDirect ? direct : hasWrapped ? wrapped : pathPath();
  pathPath viaNodes;
  // A node path wins only when shorter than the line already found, and it is
  // never shorter than the way to its first node or from its last: nodes that
  // far away need no line of sight. (Only while no table distance is negative.)
  const int64_t bound = negativeDistances_ ? -1 : path.distance;
  const int32_t code = SearchViaNodes(from, to, bound, viaNodes);
  bool found = hasDirect || hasWrapped;
  if (code == pathBuildFound && (!found || viaNodes.distance < path.distance)) {
    path = viaNodes;
    found = true;
  }
  return found ? pathBuildFound : code;
}

std::vector<int32_t> TPathRoom::VisibleNodes(const pathPoint& point, int64_t bound) const {
  std::vector<int32_t> seen;
  for (int32_t i = 0; i < NodeCount(); ++i) {
    const pathNode& node = nodes_[static_cast<size_t>(i)];
    if (bound >= 0 && TPathData::Distance(point.x, point.y, node.x, node.y) >= bound) continue;
    if (owner_->LineOfSight(point.x, point.y, node.x, node.y) ||
        owner_->LineOfSightWrapped(point.x, point.y, node.x, node.y))
      seen.push_back(i);
  }
  return seen;
}

int32_t TPathRoom::SearchViaNodes(const pathPoint& from, const pathPoint& to, int64_t bound, pathPath& path) const {
  const std::vector<int32_t> starts = VisibleNodes(from, bound);
  if (starts.empty()) return pathBuildStartSeesNoNode;
  const std::vector<int32_t> ends = VisibleNodes(to, bound);
  if (ends.empty()) return pathBuildEndSeesNoNode;
  bool found = false;
  int64_t best = 0;
  int32_t bestNode = -1, bestPath = -1;  // a one-node path, or node path k
  for (int32_t s : starts) {
    const int64_t fromStart = TPathData::Distance(from.x, from.y, Node(s).x, Node(s).y);
    for (int32_t e : ends) {
      const int64_t c = fromStart + TPathData::Distance(to.x, to.y, Node(e).x, Node(e).y);
      if (found && c >= best) continue;
      if (s == e) {
        found = true;
        best = c;
        bestNode = s;
        bestPath = -1;
        continue;
      }
      const pathLookupEntry entry = LookupEntry(s, e);
      if (entry.pathIndex == -1) continue;
      const int64_t total = c + entry.distance;
      if (!found || total < best) {
        found = true;
        best = total;
        bestPath = entry.pathIndex;
      }
    }
  }
  if (!found) return pathBuildNoPath;
  path.points = {firstPoint(from)};
  auto add = [&](int32_t x, int32_t y) { path.points.push_back(pointAt(x, y, &path.points.back())); };
  if (bestPath >= 0) {
    for (int32_t node : NodePath(bestPath)) add(Node(node).x, Node(node).y);
  } else {
    add(Node(bestNode).x, Node(bestNode).y);
  }
  add(to.x, to.y);
  path.distance = best;
  return pathBuildFound;
}

void TPathRoom::PrecomputePaths(pathPumpProcedure pump) {
  const size_t n = nodes_.size();
  lookup_.entries.assign(n * n, pathLookupEntry());
  lookup_.paths.clear();
  int64_t budget = pathPrecomputeStepBudget;
  for (pathNode& node : nodes_) node.visited = false;
  // The length of every link, measured once for all the searches.
  linkLengths_.assign(n, {});
  for (size_t i = 0; i < n; ++i)
    for (int32_t link : nodes_[i].neighbours)
      linkLengths_[i].push_back(TPathData::Distance(nodes_[i].x, nodes_[i].y, Node(link).x, Node(link).y));
  for (size_t e = 0; e < n; ++e) {
    for (size_t s = 0; s < n; ++s) {
      int64_t distance = 0;
      pathIndexList nodePath;
      if (SearchNodePath(static_cast<int32_t>(s), static_cast<int32_t>(e), 0, budget, distance, nodePath)) {
        lookup_.entries[s + e * n] = {MathSaturate(distance), static_cast<int32_t>(lookup_.paths.size())};
        lookup_.paths.push_back(std::move(nodePath));
      }
      if (pump) pump();
    }
  }
  linkLengths_.clear();
  if (budget < 0)
    LogError("TPathRoom.PrecomputePaths - Search limit reached in path tree " + UtilQuoted(name_) +
             ".  Some node pairs have no path.");
}

bool TPathRoom::SearchNodePath(int32_t start, int32_t target, int64_t baseDistance, int64_t& budget,
                               int64_t& distance, pathIndexList& nodePath) {
  if (start == target) {
    distance = baseDistance;
    nodePath = {start};
    return true;
  }
  if (budget <= 0) return false;
  // Every node is unvisited here: a search that runs to its end unmarks all it
  // marked, one cut short by the budget clears the flags below.
  nodes_[static_cast<size_t>(start)].visited = true;
  // The next neighbour of a node from position k on that is not on the way.
  auto unvisitedFrom = [&](int32_t node, size_t k) {
    const std::vector<int32_t>& links = nodes_[static_cast<size_t>(node)].neighbours;
    while (k < links.size() && nodes_[static_cast<size_t>(links[k])].visited) ++k;
    return k;
  };
  struct entry {
    int32_t node;
    size_t k;  // the neighbour tried now
    int64_t reached;
  };
  // A link of the start to itself is passed over, so the start stays marked.
  size_t first = unvisitedFrom(start, 0);
  if (first >= Node(start).neighbours.size()) {
    nodes_[static_cast<size_t>(start)].visited = false;
    return false;
  }
  std::vector<entry> stack = {{start, first, baseDistance}};
  bool found = false;
  int64_t best = 0;
  while (!stack.empty() && budget-- > 0) {
    const entry top = stack.back();
    const int32_t next = Node(top.node).neighbours[top.k];
    nodes_[static_cast<size_t>(next)].visited = true;
    const int64_t reached = top.reached + linkLengths_[static_cast<size_t>(top.node)][top.k];
    bool pushed = false;
    if (next == target) {
      if (!found || reached < best) {
        found = true;
        best = reached;
        nodePath.clear();
        for (const entry& on : stack) nodePath.push_back(on.node);
        nodePath.push_back(next);
      }
    } else {
      const std::vector<int32_t>& links = Node(next).neighbours;
      for (size_t k = 0; k < links.size(); ++k) {
        if (Node(links[k]).visited) continue;
        if (found && linkLengths_[static_cast<size_t>(next)][k] + reached >= best) continue;
        stack.push_back({next, k, reached});
        pushed = true;
        break;
      }
    }
    if (pushed) continue;
    // Backtrack: free the neighbour each entry tried and move on to its next.
    while (!stack.empty()) {
      entry& back = stack.back();
      nodes_[static_cast<size_t>(Node(back.node).neighbours[back.k])].visited = false;
      size_t k = unvisitedFrom(back.node, back.k + 1);
      if (k < Node(back.node).neighbours.size()) {
        back.k = k;
        break;
      }
      stack.pop_back();
    }
  }
  if (stack.empty()) {
    nodes_[static_cast<size_t>(start)].visited = false;
  } else {
    for (pathNode& node : nodes_) node.visited = false;
  }
  distance = best;
  return found;
}
