// UntBFS: breadth-first search over a grid of byte values.
//
// TBFS holds width x height cells {value, visited}, row by row. Search finds
// a shortest four-connected path between two cells through cells of one
// value; RangeMark marks visited every cell of a value that a start cell
// reaches within a number of steps. Both run one queue of {x, y, parent}
// entries in order, appending the neighbours x + 1, y + 1, x - 1, y - 1; a cell
// may be reached more than once and only its first turn counts (so it is
// queued once; the visits and parents are those of a queue with copies). A
// path is rebuilt from the parent links of the target and reversed, so it
// runs from the start (entry 0) to the target. Cells outside the grid hold 0
// and count as visited.
//
// The battle board keeps its own grids. Scripts share one grid through the
// five "AppBFS*" routines, which count cells from 1; it lives from the first
// "AppBFSInit" until the next one or BFSSharedFree. "AppBFSInit" refuses a
// side of 0 or less or above 65535 and a grid above bfsCellsMax cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The most cells a script's grid may have: 4096 x 4096, whose search queue
// stays within a few hundred megabytes.
constexpr int64_t bfsCellsMax = int64_t(1) << 24;

struct bfsEntry {
  int32_t x = 0;
  int32_t y = 0;
  int32_t parent = -1;  // the queue index of the entry that added this one
};
using TBFSPath = std::vector<bfsEntry>;

class TBFS {
 public:
  // Sides are taken as 16-bit values, as the grid stores them.
  TBFS(uint16_t width, uint16_t height);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  uint8_t CellGet(int32_t x, int32_t y) const;
  void CellSet(int32_t x, int32_t y, uint8_t value);
  bool VisitedGet(int32_t x, int32_t y) const;
  bool Search(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
  void RangeMark(int32_t x, int32_t y, int32_t value, int32_t steps);
  TBFSPath PathGet() const { return path_; }

 private:
  struct cell {
    uint8_t value = 0;
    uint8_t visited = 0;
  };
  bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  size_t IndexOf(int32_t x, int32_t y) const { return static_cast<size_t>(x) + static_cast<size_t>(y) * width_; }
  void Clear();
  void NeighboursAppend(int32_t x, int32_t y, int32_t parent);

  std::vector<cell> cells_;
  uint16_t height_;
  uint16_t width_;
  TBFSPath path_;
  TBFSPath queue_;
  std::vector<int32_t> depth_;  // RangeMark: parent links from each queue entry to the start
  // Cells already in the queue. Only a cell's first turn counts, and its
  // first entry is its first turn, so later copies are left out.
  std::vector<uint8_t> queued_;
};

// Registers "AppBFSInit", "AppBFSCellSet", "AppBFSCellGet", "AppBFSSearch" and
// "AppBFSPathGet".
void BFSRoutinesRegister();
// Frees the scripts' shared grid (game cleanup).
void BFSSharedFree();
