// pthWriter: writes path trees (".pth"), which nothing in the game writes.
//
// A pthFile is what a file holds: the version, the colour and wrap lines as
// text (so a test can write lines the reader must take as not numbers), the
// rooms with their nodes, node-pair table and node paths, and the doors and
// journeys of version 3. PthWrite writes exactly that, in the layout the
// reader expects for the version: which lines, the byte after the text that
// the reader skips before a table, the i32 tables. Where the doors follow a
// room without nodes (no table), they start right after the CR of the last
// line, since the reader leaves that line's LF unread. It never checks what it is given, so tests
// can write damaged files; PthMarks tells where each binary part starts, so a
// test can cut or corrupt it there.
//
// PthTableCompute fills a room's table and node paths from its nodes and
// links by shortest paths (Dijkstra over rounded link lengths), for content
// that ships version-2 files and for tests that compare the game's own
// version-1 precompute with a table made elsewhere. Equal lengths may pick a
// different one of the shortest paths than the game's search does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct pthNode {
  int32_t x = 0;
  int32_t y = 0;
  std::vector<int32_t> neighbours;
};

struct pthEntry {
  int32_t distance = -1;
  int32_t pathIndex = -1;
};

struct pthRoom {
  std::string name;                         // written from version 3
  std::vector<pthNode> nodes;
  std::vector<pthEntry> table;              // s + e * N; written from version 2
  std::vector<std::vector<int32_t>> paths;  // node paths, in table order of use
};

struct pthDoor {
  std::string name;
  int32_t roomA = 0, xA = 0, yA = 0, roomB = 0, xB = 0, yB = 0;
};

struct pthLeg {
  int32_t room = 0;
  int32_t door = -1;
  std::vector<std::pair<int32_t, int32_t>> points;
};

struct pthJourney {
  int32_t startRoom = 0, endRoom = 0, distance = 0;
  std::vector<pthLeg> legs;
};

struct pthFile {
  int32_t major = 2;
  int32_t minor = 0;
  std::string walkColor = "12632256";
  std::string blockColor = "16777215";
  std::string wrap = "0";  // written when major > 1 or minor > 0
  std::vector<pthRoom> rooms;
  std::vector<pthDoor> doors;  // version 3
  std::vector<pthJourney> journeys;
};

// Byte offsets of the binary parts in the written file.
struct pthMarks {
  std::vector<size_t> tables;  // per room with nodes: the first table entry
  std::vector<size_t> paths;   // per room with nodes: the first node path's count
  size_t doors = 0;            // the door count (version 3)
  size_t journeys = 0;         // the journey count (version 3)
};

std::string PthWrite(const pthFile& file, pthMarks* marks = nullptr);
// Fills room.table and room.paths from the nodes and their links.
void PthTableCompute(pthRoom& room);
