// The grid search on small grids drawn as text (a digit is a cell's value):
// the paths found and their order, unreachable cells, the cells a range
// marks, the cells outside the grid, and the scripts' routines called by name
// with their result slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UntBFS.h"
#include "fwkScript.h"
#include "routineCall.h"
#include "testSupport.h"

namespace {

// Small grids drawn as text are searched or range-marked, and the path and visited flags are
// turned back into plain values that compare whole. The first tests drive a TBFS directly, with
// cells counted from 0 and a new grid for each table case. The later ones call the script routines
// by name, which count cells from 1 and work on one shared grid that lasts from one call to the
// next, so AppBFSInit must come first unless the missing grid is the point. Rows handed in must be
// digits, at least one row, and all as long as the first, whose length sets the width.
TBFS gridOf(const std::vector<std::string>& rows) {
  TBFS grid(static_cast<uint16_t>(rows[0].size()), static_cast<uint16_t>(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      grid.CellSet(int32_t(x), int32_t(y), static_cast<uint8_t>(rows[y][x] - '0'));
  return grid;
}

using cells = std::vector<std::pair<int32_t, int32_t>>;

// Turns the path's entries into plain pairs, start first, so that one comparison checks the
// length, the cells and their order.
cells pathCells(const TBFS& grid) {
  cells out;
  for (const bfsEntry& e : grid.PathGet()) out.push_back({e.x, e.y});
  return out;
}

// The visited flags as text: "v" for a visited cell, "." for the others.
std::vector<std::string> visitedText(const TBFS& grid) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < grid.Height(); ++y) {
    std::string row;
    // Asks only about cells inside the grid, because VisitedGet answers true for those outside.
    for (int32_t x = 0; x < grid.Width(); ++x) row += grid.VisitedGet(x, y) ? 'v' : '.';
    rows.push_back(row);
  }
  return rows;
}

// One search: 0-based start and target, and the value that the start, the target and the cells
// between them must hold. The path is empty when found is false.
struct SearchCase {
  const char* what;
  std::vector<std::string> grid;
  int32_t x1, y1, x2, y2, value;
  bool found;
  cells path;
};

// The tie cases fix the order in which neighbours are tried. From (0,0) to (1,1) on a full 2 x 2
// grid, (1,0) is queued before (0,1), so it reaches the target first and the path runs through it.
// Another order would still find a shortest path but fail here.
TEST(GridSearch, Paths) {
  const SearchCase cases[] = {
      {"a blocked middle", {"101"}, 0, 0, 2, 0, 1, false, {}},
      {"a clear row", {"111"}, 0, 0, 2, 0, 1, true, {{0, 0}, {1, 0}, {2, 0}}},
      {"the start is the target", {"1"}, 0, 0, 0, 0, 1, true, {{0, 0}}},
      {"the start holds another value", {"211"}, 0, 0, 2, 0, 1, false, {}},
      {"the target holds another value", {"112"}, 0, 0, 2, 0, 1, false, {}},
      // Of the two shortest ways round, x + 1 comes before y + 1.
      {"ties follow x+1 first", {"11", "11"}, 0, 0, 1, 1, 1, true, {{0, 0}, {1, 0}, {1, 1}}},
      {"ties follow x-1 before y-1", {"11", "11"}, 1, 1, 0, 0, 1, true, {{1, 1}, {0, 1}, {0, 0}}},
      {"round a wall",
       {"1111", "0001", "1111"},
       0, 2, 0, 0, 1, true,
       {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}, {0, 0}}},
      {"an enclosed target", {"11111", "10001", "10201", "10001", "11111"}, 0, 0, 2, 2, 2, false, {}},
      {"the value 0 is a value too", {"000"}, 2, 0, 0, 0, 0, true, {{2, 0}, {1, 0}, {0, 0}}},
      {"a target outside", {"111"}, 0, 0, 3, 0, 1, false, {}},
      {"a start outside", {"111"}, -1, 0, 2, 0, 1, false, {}},
  };
  for (const SearchCase& c : cases) {
    TBFS grid = gridOf(c.grid);
    EXPECT_EQ(grid.Search(c.x1, c.y1, c.x2, c.y2, c.value), c.found) << c.what;
    // Checked for failed searches as well, which must leave an empty path.
    EXPECT_EQ(pathCells(grid), c.path) << c.what;
  }
}

TEST(GridSearch, LongPathComesBackInOrder) {
  // A snake of 20 rows of 20 cells joined at alternate ends: 419 cells long.
  std::vector<std::string> rows;
  // Even rows are open. Rows 1, 5, 9 and so on open only at the right end, rows 3, 7, 11 and so on
  // only at the left, so there is a single way through. Row 38 is entered from the right and left
  // at x = 0, which makes (0,38) the very last cell.
  for (int y = 0; y < 39; ++y) {
    if (y % 2 == 0) rows.push_back(std::string(20, '1'));
    else if (y % 4 == 1) rows.push_back(std::string(19, '0') + "1");
    else rows.push_back("1" + std::string(19, '0'));
  }
  TBFS grid = gridOf(rows);
  ASSERT_TRUE(grid.Search(0, 0, 0, 38, 1));
  TBFSPath path = grid.PathGet();
  // The 20 open rows give 400 cells and the 19 joints one each: the path takes every open cell
  // once.
  ASSERT_EQ(path.size(), 20u * 20 + 19);
  EXPECT_EQ(path.front().x, 0);
  EXPECT_EQ(path.front().y, 0);
  EXPECT_EQ(path.back().x, 0);
  EXPECT_EQ(path.back().y, 38);
  for (size_t i = 1; i < path.size(); ++i)
    EXPECT_EQ(std::abs(path[i].x - path[i - 1].x) + std::abs(path[i].y - path[i - 1].y), 1) << i;
}

// A cell counts as visited when it is taken from the queue, not when it is put in. (0,1) is queued
// from the start, yet stays unmarked because the target (1,0) is taken before it.
TEST(GridSearch, SearchMarksOnlyWhatItTook) {
  TBFS grid = gridOf({"1111", "1111"});
  ASSERT_TRUE(grid.Search(0, 0, 1, 0, 1));
  // Taken in order: (0,0), (1,0) the target; nothing else had its turn.
  EXPECT_EQ(visitedText(grid), (std::vector<std::string>{"vv..", "...."}));
  // No cell holds 2, so this fails at the start cell; it must still wipe the marks and the path of
  // the search before it.
  EXPECT_FALSE(grid.Search(0, 0, 3, 1, 2));
  EXPECT_EQ(visitedText(grid), (std::vector<std::string>{"....", "...."}));
  EXPECT_TRUE(grid.PathGet().empty());
}

// One range: a 0-based start, the value to walk on, the largest number of steps, and the expected
// marks in the form visitedText gives.
struct RangeCase {
  const char* what;
  std::vector<std::string> grid;
  int32_t x, y, value, steps;
  std::vector<std::string> marked;
};

// Distance is walked, not measured straight. In the case with six steps, (4,0) is 4 away, (4,1) 5
// and (4,2) 6, where the range ends; (0,2) lies two rows below the start but ten steps along the
// way, so it stays unmarked.
TEST(GridSearch, Ranges) {
  const RangeCase cases[] = {
      {"no steps: the start alone", {"111", "111"}, 1, 0, 1, 0, {".v.", "..."}},
      {"no steps on another value", {"121", "111"}, 1, 0, 1, 0, {"...", "..."}},
      {"one step", {"111", "111"}, 1, 0, 1, 1, {"vvv", ".v."}},
      {"two steps round a wall",
       {"1011", "1111", "1111"},
       0, 0, 1, 2,
       {"v...", "vv..", "v..."}},
      {"steps counted along the way, not as the crow flies",
       {"11111", "00001", "11111"},
       0, 0, 1, 6,
       {"vvvvv", "....v", "....v"}},
      {"many steps fill what is joined", {"1101", "1101"}, 0, 0, 1, 99, {"vv..", "vv.."}},
      {"a start outside marks nothing", {"11"}, -1, 0, 1, 5, {".."}},
  };
  for (const RangeCase& c : cases) {
    TBFS grid = gridOf(c.grid);
    grid.RangeMark(c.x, c.y, c.value, c.steps);
    EXPECT_EQ(visitedText(grid), c.marked) << c.what;
    EXPECT_TRUE(grid.PathGet().empty()) << c.what;
  }
}

TEST(GridSearch, RangeMarkClearsTheLastPath) {
  TBFS grid = gridOf({"111"});
  // Leaves a path of three cells behind; without it the check for an empty path would hold even if
  // RangeMark cleared nothing.
  ASSERT_TRUE(grid.Search(0, 0, 2, 0, 1));
  TBFSPath kept = grid.PathGet();
  grid.RangeMark(0, 0, 1, 1);
  EXPECT_TRUE(grid.PathGet().empty());
  EXPECT_EQ(kept.size(), 3u);  // a copy taken before stays whole
}

TEST(GridSearch, OutsideCells) {
  TBFS grid = gridOf({"12", "34"});
  EXPECT_EQ(grid.CellGet(1, 1), 4);
  // Outside cells read as 0 and as visited, so a walk that skips visited cells also stays within
  // the grid. The extreme pair would overflow an index worked out before the range check.
  for (auto [x, y] : cells{{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {INT32_MAX, INT32_MIN}}) {
    EXPECT_EQ(grid.CellGet(x, y), 0);
    EXPECT_TRUE(grid.VisitedGet(x, y));
    grid.CellSet(x, y, 9);  // ignored
  }
  EXPECT_EQ(grid.CellGet(0, 0), 1);
  EXPECT_FALSE(grid.VisitedGet(0, 0));
}

// --- the script routines --------------------------------------------------------

class GridRoutines : public testing::Test {
 protected:
  void SetUp() override {
    CoreStart();
    ScriptInit();
    BFSRoutinesRegister();
  }
  // Frees the shared grid while the script system and the core still run. Without this a grid
  // would outlive its test, and the test that expects none would depend on the order of the tests.
  void TearDown() override {
    BFSSharedFree();
    ScriptFinal();
    CoreStop();
  }
  static scriptValue I(int32_t v) { return scriptValue::Integer(v); }
  // The result slots after a call, in slot order: the slot just above the
  // arguments first (it was pushed last of them).
  static std::vector<scriptValue> call(const std::string& name, const std::vector<scriptValue>& args,
                                       int32_t slots) {
    std::vector<scriptValue> stack = RoutineCall(name, args, slots);
    // The result slots are the first entries of the returned stack, so the cut keeps just those.
    // For the third cell of a path they hold true, 1, 3, and the reversal gives x, y, found: "3 1
    // true".
    stack.resize(static_cast<size_t>(slots));
    std::reverse(stack.begin(), stack.end());
    return stack;
  }
  std::string log() const { return FileText(folder.dataFolder() + "results.log"); }

  // Built before SetUp and destroyed after TearDown, so the folder is there for the whole life of
  // the core and its log.
  TestFolder folder;
};

// Slot values as text: integers as numbers, booleans as true/false.
std::string slotsText(const std::vector<scriptValue>& slots) {
  std::string text;
  for (const scriptValue& v : slots) {
    if (!text.empty()) text += " ";
    text += v.type == scriptValueBoolean ? (v.boolean ? "true" : "false") : std::to_string(v.integer);
  }
  return text;
}

// Each result slot must be filled even when there is nothing to read, since a script takes its
// slots whatever happened.
TEST_F(GridRoutines, WithoutAGridTheyWriteTheirDefaults) {
  call("AppBFSCellSet", {I(1), I(1), I(5)}, 0);
  EXPECT_EQ(call("AppBFSCellGet", {I(1), I(1)}, 1)[0].integer, 0);
  EXPECT_EQ(slotsText(call("AppBFSSearch", {I(1), I(1), I(1), I(1), I(0)}, 1)), "false");
  EXPECT_EQ(slotsText(call("AppBFSPathGet", {I(0)}, 3)), "-1 -1 false");
}

TEST_F(GridRoutines, CellsCountFromOne) {
  call("AppBFSInit", {I(3), I(2)}, 0);
  call("AppBFSCellSet", {I(3), I(2), I(7)}, 0);
  // On a 3 x 2 grid column 4 is one past the last; the final read below confirms that nothing was
  // kept there.
  call("AppBFSCellSet", {I(4), I(1), I(7)}, 0);  // outside: ignored
  EXPECT_EQ(call("AppBFSCellGet", {I(3), I(2)}, 1)[0].integer, 7);
  EXPECT_EQ(call("AppBFSCellGet", {I(1), I(1)}, 1)[0].integer, 0);
  EXPECT_EQ(call("AppBFSCellGet", {I(0), I(1)}, 1)[0].integer, 0);
  EXPECT_EQ(call("AppBFSCellGet", {I(4), I(1)}, 1)[0].integer, 0);
}

// Path positions count from 0 although cells count from 1: position 2 of this path is the cell
// (3,1).
TEST_F(GridRoutines, SearchAndPathSlots) {
  call("AppBFSInit", {I(3), I(1)}, 0);
  for (int32_t x = 1; x <= 3; ++x) call("AppBFSCellSet", {I(x), I(1), I(1)}, 0);
  EXPECT_EQ(slotsText(call("AppBFSSearch", {I(1), I(1), I(3), I(1), I(1)}, 1)), "true");
  EXPECT_EQ(slotsText(call("AppBFSPathGet", {I(0)}, 3)), "1 1 true");
  EXPECT_EQ(slotsText(call("AppBFSPathGet", {I(2)}, 3)), "3 1 true");
  EXPECT_EQ(slotsText(call("AppBFSPathGet", {I(3)}, 3)), "-1 -1 false");
  EXPECT_EQ(slotsText(call("AppBFSPathGet", {I(-1)}, 3)), "-1 -1 false");
  // A cell to itself, then one step past the end of that one-cell path.
  EXPECT_EQ(slotsText(call("AppBFSSearch", {I(1), I(1), I(1), I(1), I(1)}, 1)), "true");
  EXPECT_EQ(slotsText(call("AppBFSPathGet", {I(0)}, 3)), "1 1 true");
  // Position 1 was valid in the three-cell path, so this also shows that the new search replaced
  // it.
  EXPECT_EQ(slotsText(call("AppBFSPathGet", {I(1)}, 3)), "-1 -1 false");
  // The cells hold 1, so a search for 2 fails and takes the one-cell path with it.
  EXPECT_EQ(slotsText(call("AppBFSSearch", {I(1), I(1), I(3), I(1), I(2)}, 1)), "false");
  EXPECT_EQ(slotsText(call("AppBFSPathGet", {I(0)}, 3)), "-1 -1 false");
}

TEST_F(GridRoutines, InitRefusesBadSizesAndKeepsTheGrid) {
  call("AppBFSInit", {I(2), I(2)}, 0);
  call("AppBFSCellSet", {I(2), I(2), I(9)}, 0);
  // 65536 does not fit the 16-bit sides that TBFS takes and would wrap to 0. In the last pair each
  // side is allowed by itself, as the thin grids below show, but the product, 4294836225 cells, is
  // past the range of int32_t.
  const std::pair<int32_t, int32_t> refused[] = {{0, 5}, {5, 0}, {-1, 5}, {65536, 1}, {1, 65536},
                                                 {INT32_MIN, 1}, {65535, 65535}};
  for (auto [w, h] : refused) {
    call("AppBFSInit", {I(w), I(h)}, 0);
    // The log is read whole and keeps growing, so the sizes in the message tie each match to its
    // own call.
    EXPECT_NE(log().find("Error: AppBFSInit - Invalid grid size " + std::to_string(w) + " x " + std::to_string(h) +
                         ".  Grid not created.\r\n"),
              std::string::npos)
        << w << " x " << h;
    // The 9 set before the loop must survive each refusal: the old grid may be given up only once
    // the new size is accepted.
    EXPECT_EQ(call("AppBFSCellGet", {I(2), I(2)}, 1)[0].integer, 9) << w << " x " << h;
  }
  // The largest sides that are taken, on a thin grid; a new grid starts empty.
  call("AppBFSInit", {I(65535), I(1)}, 0);
  EXPECT_EQ(call("AppBFSCellGet", {I(2), I(2)}, 1)[0].integer, 0);
  call("AppBFSCellSet", {I(65535), I(1), I(3)}, 0);
  EXPECT_EQ(call("AppBFSCellGet", {I(65535), I(1)}, 1)[0].integer, 3);
  call("AppBFSInit", {I(1), I(65535)}, 0);
  call("AppBFSCellSet", {I(1), I(65535), I(4)}, 0);
  EXPECT_EQ(call("AppBFSCellGet", {I(1), I(65535)}, 1)[0].integer, 4);
}

// 255 is the largest value a cell holds. Read through a signed byte it would come back as -1, and
// the search for 255 would no longer match the cell.
TEST_F(GridRoutines, ValuesAreBytes) {
  call("AppBFSInit", {I(1), I(1)}, 0);
  call("AppBFSCellSet", {I(1), I(1), I(255)}, 0);
  EXPECT_EQ(call("AppBFSCellGet", {I(1), I(1)}, 1)[0].integer, 255);
  EXPECT_EQ(slotsText(call("AppBFSSearch", {I(1), I(1), I(1), I(1), I(255)}, 1)), "true");
}

}  // namespace
