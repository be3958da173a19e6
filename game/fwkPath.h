// fwkPath: the floor of a room and the routes over it.
//
// TPathData holds two things for the current room: the walk map, a map image
// whose entries carry colours (the walk colour marks floor, the block colour
// blocks sight), and the path tree read from a ".pth" file: rooms of nodes
// placed on the floor, their neighbour links, and an N x N table that gives
// for every node pair (s, e), at s + e * N, the distance and the index of a
// stored node path from s to e. One instance is refilled by every room.
//
// It answers three questions for walking: is a point on the floor, which
// floor pixel is nearest to a point (a breadth-first flood: down, right, up,
// left, across the seam when the floor wraps), and which polyline leads from
// one point to another (PathBuild: the straight line, the line the other way
// round a wrapping floor, else the best pair of nodes the two points see,
// joined by the table). Lines of sight walk 8-connected pixel by pixel and
// only the block colour stops them.
//
// ".pth" files: CR LF text (header "Path File M.m", colours, wrap flag, room
// count, per room its name and nodes), then from version 2 the table and the
// node paths as little-endian i32 after each room's text, and in version 3
// doors and journeys after the last room. Version 1 files carry no table: it
// is computed at load by a branch-and-bound depth-first search for every
// pair, end node outer and start node inner, with the caller's pump called
// after each pair so that the window keeps answering.
//
// Nothing of the binary part is trusted. A count that needs more bytes than
// the file has left, a path index outside the node paths read, or a node
// index outside the room refuses the whole file (logged, no rooms). Node
// counts are held to what the rest of the file can carry, version-1 rooms to
// a table of at most pathNodeCountComputedMax squared entries, and the
// version-1 search to a step budget per room. Distances are summed in 64
// bits; every line walk has a step bound.
//
// Doors, journeys and the room map are kept for a team that extends the
// system to several rooms per file; nothing here searches across rooms (a
// route between two rooms gives code 2, or 5 when crossing rooms is asked).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fwkMat.h"

// RGB(192, 192, 192) and RGB(255, 255, 255), red in the low byte.
constexpr uint32_t pathWalkColorDefault = 12632256;
constexpr uint32_t pathBlockColorDefault = 16777215;
// The largest room a version-1 file may hold: its table is computed at load.
constexpr int32_t pathNodeCountComputedMax = 1024;
// Depth-first steps the version-1 precompute may take for one room.
constexpr int64_t pathPrecomputeStepBudget = int64_t(1) << 24;

struct pathPoint {
  int32_t x = 0;
  int32_t y = 0;
  // True when x is not greater than the previous point's x; always true on
  // the first point. Walking uses it to choose the way round a wrap.
  bool leftwards = true;
  int32_t door = -1;
};
using pathPoints = std::vector<pathPoint>;

struct pathPath {
  int64_t distance = -1;  // -1 when there is no path
  pathPoints points;
};

struct pathNode {
  int32_t x = 0;
  int32_t y = 0;
  std::vector<int32_t> neighbours;
  bool visited = false;  // search scratch
};

struct pathLookupEntry {
  int32_t distance = -1;
  int32_t pathIndex = -1;  // -1 when no path joins the two nodes
};
using pathIndexList = std::vector<int32_t>;

struct pathLookup {
  std::vector<pathLookupEntry> entries;  // s + e * N
  std::vector<pathIndexList> paths;      // node paths, start node first
};

struct pathDoor {
  std::string name;
  int32_t roomA = 0, xA = 0, yA = 0;
  int32_t roomB = 0, xB = 0, yB = 0;
};

struct pathJourneyLeg {
  pathPoints points;
  int32_t room = 0;
  int32_t door = 0;
};

struct pathJourney {
  int32_t startRoom = 0;
  int32_t endRoom = 0;
  int32_t distance = 0;
  std::vector<pathJourneyLeg> legs;
};

// PathBuild's result codes.
enum pathBuildCode : int32_t {
  pathBuildFound = 1,
  pathBuildNoPath = 2,
  pathBuildEndSeesNoNode = 3,
  pathBuildStartSeesNoNode = 4,
  pathBuildNoJourney = 5,
  pathBuildNoStartRoom = 6,
  pathBuildNoEndRoom = 7,
};

// Called between node pairs of the version-1 precompute.
using pathPumpProcedure = void (*)();

class TPathData;

class TPathRoom {
 public:
  explicit TPathRoom(const TPathData* owner) : owner_(owner) {}

  const std::string& Name() const { return name_; }
  int32_t NodeCount() const { return static_cast<int32_t>(nodes_.size()); }
  const pathNode& Node(int32_t index) const { return nodes_[static_cast<size_t>(index)]; }
  // The table entry for the path from node s to node e ({-1, -1} outside).
  pathLookupEntry LookupEntry(int32_t s, int32_t e) const;
  int32_t NodePathCount() const { return static_cast<int32_t>(lookup_.paths.size()); }
  const pathIndexList& NodePath(int32_t index) const { return lookup_.paths[static_cast<size_t>(index)]; }

  // The route from one point to another in this room (direct, wrapped or via
  // the nodes); a code of pathBuildCode.
  int32_t Search(const pathPoint& from, const pathPoint& to, pathPath& path) const;

 private:
  friend class TPathData;
  friend class pathReader;

  // Nodes at the bound's distance or farther are left out (bound -1: none).
  int32_t SearchViaNodes(const pathPoint& from, const pathPoint& to, int64_t bound, pathPath& path) const;
  std::vector<int32_t> VisibleNodes(const pathPoint& point, int64_t bound) const;
  void PrecomputePaths(pathPumpProcedure pump);
  // Best node path from start to target; false when none (or when the step
  // budget ran out before any was found). Uses the link lengths below.
  bool SearchNodePath(int32_t start, int32_t target, int64_t baseDistance, int64_t& budget,
                      int64_t& distance, pathIndexList& nodePath);

  const TPathData* owner_;
  std::string name_;
  std::vector<pathNode> nodes_;
  pathLookup lookup_;
  std::vector<std::vector<int64_t>> linkLengths_;  // per node and link, during the precompute
  bool negativeDistances_ = false;                  // a table entry of the file is below 0
};

class TPathData {
 public:
  TPathData() = default;
  TPathData(const TPathData&) = delete;
  TPathData& operator=(const TPathData&) = delete;

  // Reads a path file; an empty name empties the tree and gives true. False
  // (logged, no rooms) when the file does not open or its data is refused.
  bool PathsLoad(const std::string& fileName);
  // Opens the map image; an empty name empties the walk map.
  void WalkMapLoad(const std::string& fileName);
  // Takes a map image made in memory.
  void WalkMapSet(const matData& map);
  // The map whose entry names name the room of each pixel. The game never
  // sets one: without it a tree of exactly one room holds every point.
  void RoomMapSet(const matData& map);
  int32_t WalkMapWidth() const;
  int32_t WalkMapHeight() const;
  bool InBounds(int32_t x, int32_t y) const;
  // The colour of the entry at the pixel; 0 outside or without a map.
  uint32_t WalkMapColorGet(int32_t x, int32_t y) const;
  bool IsBlocked(int32_t x, int32_t y) const;
  bool Wraps() const { return wraps_; }
  uint32_t WalkColor() const { return walkColor_; }
  uint32_t BlockColor() const { return blockColor_; }

  bool LineOfSight(int32_t ax, int32_t ay, int32_t bx, int32_t by) const;
  bool LineOfSightWrapped(int32_t ax, int32_t ay, int32_t bx, int32_t by) const;
  void NearestWalkable(int32_t& x, int32_t& y) const;
  // Fills the path (distance -1 and no points unless the code is 1).
  int32_t PathBuild(const pathPoint& from, const pathPoint& to, pathPath& path, bool crossRooms) const;
  static std::string PathBuildErrorText(int32_t code);
  // round(sqrt(dx^2 + dy^2)), halves to even, squares in 64 bits.
  static int64_t Distance(int32_t ax, int32_t ay, int32_t bx, int32_t by);

  // The pump the version-1 precompute calls between node pairs (none: no call).
  void PumpSet(pathPumpProcedure pump) { pump_ = pump; }

  int32_t RoomCount() const { return static_cast<int32_t>(rooms_.size()); }
  const TPathRoom* Room(int32_t index) const;
  const std::vector<pathDoor>& Doors() const { return doors_; }
  const std::vector<pathJourney>& Journeys() const { return journeys_; }

 private:
  friend class pathReader;

  // The index of the room that holds the point, -1 for none.
  int32_t RoomOf(const pathPoint& point) const;
  void BlockTableRefresh();
  bool BlockedAt(int32_t x, int32_t y) const {
    return blockedEntry_[walkMap_.pixels[static_cast<size_t>(y) * static_cast<size_t>(walkMap_.width) +
                                         static_cast<size_t>(x)]] != 0;
  }
  bool Walk(int32_t ax, int32_t ay, int32_t bx, int32_t by, int64_t dx, bool wrapped) const;

  uint32_t walkColor_ = pathWalkColorDefault;
  uint32_t blockColor_ = pathBlockColorDefault;
  matData walkMap_;
  uint8_t blockedEntry_[256] = {};  // per entry index: its colour is the block colour
  bool wraps_ = false;
  std::vector<pathDoor> doors_;
  std::vector<pathJourney> journeys_;
  std::vector<std::unique_ptr<TPathRoom>> rooms_;
  matData roomMap_;                // names the room of a pixel; nothing fills it
  pathPumpProcedure pump_ = nullptr;
};
