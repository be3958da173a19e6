#include "pthWriter.h"

#include <cmath>
#include <limits>
#include <queue>

namespace {

class byteOut {
 public:
  void line(const std::string& text) {
    bytes += text + "\r\n";
    afterLine = true;
  }
  // Binary data that follows a text line without the byte the reader skips
  // starts right after the CR: the reader leaves the LF unread.
  void binary() {
    if (afterLine) bytes.pop_back();
    afterLine = false;
  }
  void i32(int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i) & 0xFF);
  }
  void u16(uint16_t value) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
  }
  std::string bytes;
  bool afterLine = false;
};

// The game's node distance: the rounded length, halves to even.
int64_t linkLength(const pthNode& a, const pthNode& b) {
  const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
  return static_cast<int64_t>(std::nearbyint(std::sqrt(dx * dx + dy * dy)));
}

}  // namespace

std::string PthWrite(const pthFile& file, pthMarks* marks) {
  byteOut out;
  pthMarks found;
  out.line("Path File " + std::to_string(file.major) + "." + std::to_string(file.minor));
  out.line(file.walkColor);
  out.line(file.blockColor);
  if (file.major > 1 || file.minor > 0) out.line(file.wrap);
  if (file.major >= 3) out.line(std::to_string(file.rooms.size()));
  for (const pthRoom& room : file.rooms) {
    if (file.major > 2) out.line(room.name);
    out.line(std::to_string(room.nodes.size()));
    if (room.nodes.empty()) continue;
    for (const pthNode& node : room.nodes) {
      out.line(std::to_string(node.x));
      out.line(std::to_string(node.y));
      out.line(std::to_string(node.neighbours.size()));
      for (int32_t neighbour : node.neighbours) out.line(std::to_string(neighbour));
    }
    if (file.major < 2) continue;
    // The text ends with CR LF; the reader stops at CR and skips the LF byte.
    out.afterLine = false;  // the reader skips the LF itself
    found.tables.push_back(out.bytes.size());
    for (const pthEntry& entry : room.table) {
      out.i32(entry.distance);
      out.i32(entry.pathIndex);
    }
    found.paths.push_back(out.bytes.size());
    for (const std::vector<int32_t>& path : room.paths) {
      out.i32(static_cast<int32_t>(path.size()));
      for (int32_t node : path) out.i32(node);
    }
  }
  if (file.major > 2) {
    out.binary();
    found.doors = out.bytes.size();
    out.i32(static_cast<int32_t>(file.doors.size()));
    for (const pthDoor& door : file.doors) {
      out.u16(static_cast<uint16_t>(door.name.size()));
      out.bytes += door.name;
      for (int32_t v : {door.roomA, door.xA, door.yA, door.roomB, door.xB, door.yB}) out.i32(v);
    }
    found.journeys = out.bytes.size();
    out.i32(static_cast<int32_t>(file.journeys.size()));
    for (const pthJourney& journey : file.journeys) {
      for (int32_t v : {journey.startRoom, journey.endRoom, journey.distance}) out.i32(v);
      out.i32(static_cast<int32_t>(journey.legs.size()));
      for (const pthLeg& leg : journey.legs) {
        out.i32(leg.room);
        out.i32(leg.door);
        out.i32(static_cast<int32_t>(leg.points.size()));
        for (const auto& point : leg.points) {
          out.i32(point.first);
          out.i32(point.second);
        }
      }
    }
  }
  if (marks) *marks = found;
  return out.bytes;
}

void PthTableCompute(pthRoom& room) {
  const size_t n = room.nodes.size();
  room.table.assign(n * n, pthEntry());
  room.paths.clear();
  const int64_t unreached = std::numeric_limits<int64_t>::max();
  // One search per end node, entries in the order the reader numbers paths:
  // end node outer, start node inner.
  for (size_t e = 0; e < n; ++e) {
    // Shortest distances from every node to e: links are followed as
    // written (s -> neighbour), so the search runs over the reversed links.
    std::vector<int64_t> distance(n, unreached);
    std::vector<int32_t> toward(n, -1);  // the next node on the way to e
    using item = std::pair<int64_t, size_t>;
    std::priority_queue<item, std::vector<item>, std::greater<item>> open;
    distance[e] = 0;
    open.push({0, e});
    while (!open.empty()) {
      auto [d, v] = open.top();
      open.pop();
      if (d != distance[v]) continue;
      for (size_t u = 0; u < n; ++u) {
        for (int32_t link : room.nodes[u].neighbours) {
          if (static_cast<size_t>(link) != v) continue;
          const int64_t through = d + linkLength(room.nodes[u], room.nodes[v]);
          if (through < distance[u]) {
            distance[u] = through;
            toward[u] = static_cast<int32_t>(v);
            open.push({through, u});
          }
        }
      }
    }
    for (size_t s = 0; s < n; ++s) {
      if (distance[s] == unreached) continue;
      std::vector<int32_t> path = {static_cast<int32_t>(s)};
      for (size_t at = s; at != e; at = static_cast<size_t>(toward[at])) path.push_back(toward[at]);
      room.table[s + e * n] = {static_cast<int32_t>(distance[s]), static_cast<int32_t>(room.paths.size())};
      room.paths.push_back(path);
    }
  }
}
