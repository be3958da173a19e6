// Path trees: routes on walk maps drawn as text and trees written by the
// path-tree writer (direct, the other way round a wrapping floor, via nodes,
// every result code), the lines of sight and the nearest floor pixel, the
// versions of the file, the version-1 precompute against a table made by the
// writer, and damaged files, which are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fwkPath.h"
#include "pthWriter.h"
#include "testSupport.h"

namespace {

const uint32_t kOtherColor = 0x123456;

// '.' floor, '#' the block colour, 'o' a colour that is neither.
matData mapOf(const std::vector<std::string>& rows) {
  matData map;
  map.entries = {{"Floor", pathWalkColorDefault}, {"Block", pathBlockColorDefault}, {"Other", kOtherColor}};
  map.width = static_cast<int32_t>(rows[0].size());
  map.height = static_cast<int32_t>(rows.size());
  for (const std::string& row : rows)
    for (char c : row) map.pixels.push_back(c == '.' ? 0 : c == '#' ? 1 : 2);
  return map;
}

// An open floor of the given size.
matData openFloor(int32_t width, int32_t height) {
  return mapOf(std::vector<std::string>(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.')));
}

pathPoint at(int32_t x, int32_t y) {
  pathPoint p;
  p.x = x;
  p.y = y;
  return p;
}

// Points as "x,y" with "<" for leftwards, joined by blanks.
std::string pointsText(const pathPath& path) {
  std::string text;
  for (const pathPoint& p : path.points) {
    if (!text.empty()) text += " ";
    text += std::to_string(p.x) + "," + std::to_string(p.y) + (p.leftwards ? "<" : "");
    if (p.door != -1) text += "door" + std::to_string(p.door);
  }
  return text;
}

pthNode node(int32_t x, int32_t y, std::vector<int32_t> links) { return pthNode{x, y, std::move(links)}; }

// A wall across row 3 with a gap at x 9 to 11, nodes above and below the gap,
// a boxed-in pocket at the bottom right and one at the top right.
const std::vector<std::string> kWallRows = {
    ".................###.",
    ".................#.#.",
    ".................###.",
    "#########...#########",
    ".....................",
    ".....................",
    ".....................",
    ".................###.",
    ".................#.#.",
    ".................###.",
};

class PathTrees : public testing::Test {
 protected:
  void SetUp() override { CoreStart(); }
  void TearDown() override { CoreStop(); }

  bool load(const pthFile& file, const std::string& name = "Room.pth") {
    folder.write("game/" + name, PthWrite(file));
    return data.PathsLoad(name);
  }
  bool loadBytes(const std::string& bytes, const std::string& name = "Room.pth") {
    folder.write("game/" + name, bytes);
    return data.PathsLoad(name);
  }
  std::string log() const { return FileText(folder.dataFolder() + "results.log"); }

  // Two nodes by the gap, linked both ways (or not at all).
  static pthFile wallTree(int32_t major, bool linked) {
    pthFile file;
    file.major = major;
    pthRoom room;
    room.name = "Street";
    room.nodes = {node(10, 1, {}), node(10, 5, {})};
    if (linked) room.nodes = {node(10, 1, {1}), node(10, 5, {0})};
    if (major >= 2) PthTableCompute(room);
    file.rooms = {room};
    return file;
  }

  TestFolder folder;
  TPathData data;
};

struct BuildCase {
  const char* what;
  pathPoint from, to;
  int32_t code;
  int64_t distance;
  std::string points;
};

TEST_F(PathTrees, RoutesOverAWall) {
  data.WalkMapSet(mapOf(kWallRows));
  ASSERT_TRUE(load(wallTree(2, true)));
  const BuildCase cases[] = {
      {"direct to the right", at(1, 5), at(15, 5), 1, 14, "1,5< 15,5"},
      {"direct to the left", at(15, 6), at(1, 6), 1, 14, "15,6< 1,6<"},
      {"a point to itself", at(4, 4), at(4, 4), 1, 0, "4,4< 4,4<"},
      {"through the gap by the nodes", at(2, 1), at(2, 6), 1, 8 + 4 + 8, "2,1< 10,1 10,5< 2,6<"},
      {"the other way", at(2, 6), at(2, 1), 1, 20, "2,6< 10,5 10,1< 2,1<"},
      {"the end boxed in", at(2, 1), at(18, 8), 3, -1, ""},
      {"the start boxed in", at(18, 1), at(2, 6), 4, -1, ""},
      {"the start outside the map", at(-5, 1), at(2, 6), 4, -1, ""},
      {"the start on a blocking pixel", at(0, 3), at(2, 6), 4, -1, ""},
  };
  for (const BuildCase& c : cases) {
    pathPath path;
    path.distance = 99;
    path.points = {at(7, 7)};
    EXPECT_EQ(data.PathBuild(c.from, c.to, path, false), c.code) << c.what;
    EXPECT_EQ(path.distance, c.distance) << c.what;
    EXPECT_EQ(pointsText(path), c.points) << c.what;
  }
}

TEST_F(PathTrees, NodesWithoutAPathBetweenThem) {
  data.WalkMapSet(mapOf(kWallRows));
  for (int32_t major : {1, 2}) {
    ASSERT_TRUE(load(wallTree(major, false)));
    pathPath path;
    EXPECT_EQ(data.PathBuild(at(2, 1), at(2, 6), path, false), 2) << major;
    EXPECT_EQ(path.distance, -1);
    EXPECT_TRUE(path.points.empty());
    // Both points seeing the same node make a one-node path without the table.
    EXPECT_EQ(data.PathBuild(at(2, 1), at(10, 4), path, false), 1) << major;
    EXPECT_EQ(path.distance, 8 + 3);
    EXPECT_EQ(pointsText(path), "2,1< 10,1 10,4<");
  }
}

TEST_F(PathTrees, RoomsThatAreNotThere) {
  data.WalkMapSet(openFloor(10, 10));
  pathPath path;
  EXPECT_EQ(data.PathBuild(at(1, 1), at(5, 5), path, false), 6);  // nothing loaded
  pthFile two;
  two.major = 3;
  pthRoom a, b;
  a.name = "A";
  b.name = "B";
  two.rooms = {a, b};
  ASSERT_TRUE(load(two));
  EXPECT_EQ(data.RoomCount(), 2);
  EXPECT_EQ(data.PathBuild(at(1, 1), at(5, 5), path, false), 6);
  EXPECT_EQ(data.PathBuild(at(1, 1), at(5, 5), path, true), 6);
  two.rooms = {a};
  ASSERT_TRUE(load(two));
  EXPECT_EQ(data.PathBuild(at(1, 1), at(5, 5), path, false), 1);
  EXPECT_FALSE(data.PathsLoad("Missing.pth"));
  EXPECT_NE(log().find("Error: TPathData.PathsLoad - Unable to open path data file \"Missing.pth\".\r\n"),
            std::string::npos);
  EXPECT_EQ(data.PathBuild(at(1, 1), at(5, 5), path, false), 6);
  EXPECT_TRUE(data.PathsLoad(""));
  EXPECT_EQ(data.RoomCount(), 0);
}

TEST_F(PathTrees, RoomsNamedByARoomMap) {
  // Left half room "A", right half "b" (names compare case-blind), a strip
  // at the bottom named by no room.
  matData rooms;
  rooms.entries = {{"a", 1}, {"B", 2}, {"Cellar", 3}};
  rooms.width = 10;
  rooms.height = 4;
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 10; ++x) rooms.pixels.push_back(y == 3 ? 2 : x < 5 ? 0 : 1);
  data.RoomMapSet(rooms);
  data.WalkMapSet(openFloor(10, 4));
  pthFile file;
  file.major = 3;
  pthRoom a, b;
  a.name = "A";
  b.name = "b";
  file.rooms = {a, b};
  ASSERT_TRUE(load(file));
  const BuildCase cases[] = {
      {"inside one room", at(1, 1), at(4, 2), 1, 3, "1,1< 4,2"},
      {"inside the other", at(9, 0), at(6, 0), 1, 3, "9,0< 6,0<"},
      {"between two rooms", at(1, 1), at(8, 1), 2, -1, ""},
      {"the start in no room", at(1, 3), at(8, 1), 6, -1, ""},
      {"the start off the map", at(-1, 0), at(8, 1), 6, -1, ""},
      {"the end in no room", at(1, 1), at(8, 3), 7, -1, ""},
  };
  for (const BuildCase& c : cases) {
    pathPath path;
    EXPECT_EQ(data.PathBuild(c.from, c.to, path, false), c.code) << c.what;
    EXPECT_EQ(path.distance, c.distance) << c.what;
    EXPECT_EQ(pointsText(path), c.points) << c.what;
  }
  pathPath path;
  EXPECT_EQ(data.PathBuild(at(1, 1), at(8, 1), path, true), 5);  // journeys are not searched
  EXPECT_EQ(path.distance, -1);
}

TEST_F(PathTrees, WrappingFloor) {
  pthFile file;
  file.wrap = "1";
  file.rooms = {pthRoom()};
  ASSERT_TRUE(load(file));
  ASSERT_TRUE(data.Wraps());
  data.WalkMapSet(openFloor(1000, 3));
  pathPath path;
  // Both lines clear: the way across the seam is 100, the direct one 900.
  EXPECT_EQ(data.PathBuild(at(950, 1), at(50, 1), path, false), 1);
  EXPECT_EQ(path.distance, 100);
  EXPECT_EQ(pointsText(path), "950,1< 50,1");
  EXPECT_EQ(data.PathBuild(at(50, 1), at(950, 1), path, false), 1);
  EXPECT_EQ(path.distance, 100);
  EXPECT_EQ(pointsText(path), "50,1< 950,1<");
  // Shorter the direct way: the direct line wins.
  EXPECT_EQ(data.PathBuild(at(400, 1), at(600, 2), path, false), 1);
  EXPECT_EQ(path.distance, 200);
  EXPECT_EQ(pointsText(path), "400,1< 600,2");

  // A wall in the middle leaves only the way across the seam; a wall at the
  // seam only the direct line, though the floor wraps and no node is seen.
  std::vector<std::string> rows(3, std::string(100, '.'));
  for (std::string& row : rows) row[50] = '#';
  data.WalkMapSet(mapOf(rows));
  EXPECT_EQ(data.PathBuild(at(60, 1), at(40, 1), path, false), 1);
  EXPECT_EQ(path.distance, 80);
  EXPECT_EQ(pointsText(path), "60,1< 40,1");
  EXPECT_EQ(data.PathBuild(at(40, 1), at(45, 0), path, false), 1);
  EXPECT_EQ(path.distance, 5);
  for (std::string& row : rows) {
    row[50] = '.';
    row[0] = '#';
  }
  data.WalkMapSet(mapOf(rows));
  EXPECT_EQ(data.PathBuild(at(90, 1), at(10, 1), path, false), 1);
  EXPECT_EQ(path.distance, 80);
  EXPECT_EQ(pointsText(path), "90,1< 10,1<");
}

TEST_F(PathTrees, NodesSeenAcrossTheSeam) {
  // A floor 40 wide that wraps, walled at x 20 but for row 0; the points in
  // rows 2 and 3 see each other only across the seam, which is blocked at
  // rows 2 and 3 too: the way goes by a node at (30, 0) seen on both sides.
  std::vector<std::string> rows(4, std::string(40, '.'));
  for (size_t y = 1; y < 4; ++y) rows[y][20] = '#';
  for (size_t y = 2; y < 4; ++y) rows[y][0] = '#';
  pthFile file;
  file.wrap = "1";
  pthRoom room;
  room.nodes = {node(30, 0, {})};
  PthTableCompute(room);
  file.rooms = {room};
  ASSERT_TRUE(load(file));
  data.WalkMapSet(mapOf(rows));
  pathPath path;
  ASSERT_EQ(data.PathBuild(at(25, 3), at(15, 3), path, false), 1);
  // Plain distances to the node, even where it is seen the other way round.
  EXPECT_EQ(path.distance, TPathData::Distance(25, 3, 30, 0) + TPathData::Distance(15, 3, 30, 0));
  EXPECT_EQ(pointsText(path), "25,3< 30,0 15,3<");
}

TEST_F(PathTrees, NodesBeatALongWayRound) {
  // A wall at x 50 open at row 0 with a node in the opening: the way across
  // the seam is 80, by the node 20. Nodes farther than 80 are not looked at
  // but do not change the answer.
  std::vector<std::string> rows(3, std::string(100, '.'));
  rows[1][50] = rows[2][50] = '#';
  pthFile file;
  file.wrap = "1";
  pthRoom room;
  room.nodes = {node(50, 0, {}), node(99, 2, {})};
  PthTableCompute(room);
  file.rooms = {room};
  ASSERT_TRUE(load(file));
  data.WalkMapSet(mapOf(rows));
  pathPath path;
  ASSERT_EQ(data.PathBuild(at(60, 1), at(40, 1), path, false), 1);
  EXPECT_EQ(path.distance, 20);
  EXPECT_EQ(pointsText(path), "60,1< 50,0< 40,1<");
  // A table distance below 0 (a damaged file) is taken as it stands.
  pthRoom odd;
  odd.nodes = {node(58, 0, {1}), node(42, 0, {0})};
  PthTableCompute(odd);
  odd.table[1] = {-100, odd.table[1].pathIndex};  // 1 -> 0
  file.rooms = {odd};
  ASSERT_TRUE(load(file));
  ASSERT_EQ(data.PathBuild(at(40, 1), at(60, 1), path, false), 1);
  EXPECT_EQ(pointsText(path), "40,1< 42,0 58,0 60,1");
}

TEST_F(PathTrees, LinesOfSight) {
  data.WalkMapSet(openFloor(23, 17));
  // Every line between two pixels of an open floor reaches its end.
  for (int32_t ay = 0; ay < 17; ++ay)
    for (int32_t ax = 0; ax < 23; ++ax)
      for (int32_t y = 0; y < 17; ++y)
        for (int32_t x = 0; x < 23; ++x)
          ASSERT_TRUE(data.LineOfSight(ax, ay, x, y)) << ax << "," << ay << " " << x << "," << y;
  EXPECT_FALSE(data.LineOfSightWrapped(0, 0, 22, 0));  // the floor does not wrap
  EXPECT_FALSE(data.LineOfSight(0, 0, 23, 0));
  EXPECT_FALSE(data.LineOfSight(-1, 0, 5, 0));

  // Only the block colour blocks: a row of another colour is looked through.
  data.WalkMapSet(mapOf({".....", "ooooo", ".....", "#####", "....."}));
  EXPECT_TRUE(data.LineOfSight(0, 0, 4, 2));
  EXPECT_TRUE(data.LineOfSight(2, 1, 2, 1));
  EXPECT_FALSE(data.LineOfSight(0, 0, 4, 4));
  EXPECT_FALSE(data.LineOfSight(0, 4, 0, 3));  // the end pixel blocks
  EXPECT_FALSE(data.LineOfSight(0, 3, 0, 4));  // so does the start pixel
  EXPECT_TRUE(data.IsBlocked(0, 3));
  EXPECT_FALSE(data.IsBlocked(0, 1));
  EXPECT_FALSE(data.IsBlocked(0, 9));
  EXPECT_EQ(data.WalkMapColorGet(1, 1), kOtherColor);
  EXPECT_EQ(data.WalkMapColorGet(5, 1), 0u);
}

TEST_F(PathTrees, WrappedLinesReachTheirEnd) {
  pthFile file;
  file.wrap = "1";
  ASSERT_TRUE(load(file));
  data.WalkMapSet(openFloor(31, 9));
  // Whichever side b lies on, the walk steps towards it across the seam.
  for (int32_t ax = 0; ax < 31; ++ax)
    for (int32_t ay = 0; ay < 9; ++ay)
      for (int32_t bx = 0; bx < 31; ++bx)
        for (int32_t by = 0; by < 9; ++by)
          ASSERT_TRUE(data.LineOfSightWrapped(ax, ay, bx, by)) << ax << "," << ay << " " << bx << "," << by;
  // Across the seam only: a wall in the middle does not matter, one at the seam does.
  std::vector<std::string> rows(3, std::string(31, '.'));
  for (std::string& row : rows) row[15] = '#';
  data.WalkMapSet(mapOf(rows));
  EXPECT_TRUE(data.LineOfSightWrapped(25, 1, 5, 1));
  EXPECT_FALSE(data.LineOfSight(25, 1, 5, 1));
  for (std::string& row : rows) {
    row[15] = '.';
    row[30] = '#';
  }
  data.WalkMapSet(mapOf(rows));
  EXPECT_FALSE(data.LineOfSightWrapped(25, 1, 5, 1));
  EXPECT_TRUE(data.LineOfSight(25, 1, 5, 1));
}

TEST_F(PathTrees, NearestWalkable) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    bool wraps;
    int32_t x, y, nearX, nearY;
  };
  const Case cases[] = {
      {"on the floor already", {"...", "...", "..."}, false, 1, 1, 1, 1},
      {"down comes first", {"ooo", "o#o", "o.o"}, false, 1, 1, 1, 2},
      {"then right", {"o.o", "oo.", "ooo"}, false, 1, 1, 2, 1},
      {"then up", {"o.o", ".oo", "ooo"}, false, 1, 1, 1, 0},
      {"then left", {"ooo", ".oo", "ooo"}, false, 1, 1, 0, 1},
      {"the nearer before the first direction", {"ooooo", "ooooo", "o.#oo", "ooooo", "oo.oo"}, false, 2, 2, 1, 2},
      {"no floor at all", {"ooo", "o#o", "ooo"}, false, 1, 1, 1, 1},
      {"outside the map", {"..."}, false, 7, 0, 7, 0},
      {"the far side without a wrap", {"oooo."}, false, 0, 0, 4, 0},
      {"across the seam", {"oo.oo."}, true, 0, 0, 5, 0},
      {"not across without a wrap", {"oo.oo."}, false, 0, 0, 2, 0},
      {"the seam to the right", {"..ooo"}, true, 4, 0, 0, 0},
  };
  for (const Case& c : cases) {
    pthFile file;
    file.wrap = c.wraps ? "1" : "0";
    ASSERT_TRUE(load(file));
    data.WalkMapSet(mapOf(c.rows));
    int32_t x = c.x, y = c.y;
    data.NearestWalkable(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.nearX, c.nearY)) << c.what;
  }
  data.WalkMapSet(matData());
  int32_t x = 3, y = 4;
  data.NearestWalkable(x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(3, 4));
}

TEST_F(PathTrees, Distances) {
  EXPECT_EQ(TPathData::Distance(0, 0, 3, 4), 5);
  EXPECT_EQ(TPathData::Distance(3, 4, 0, 0), 5);
  EXPECT_EQ(TPathData::Distance(0, 0, 1, 1), 1);   // 1.41
  EXPECT_EQ(TPathData::Distance(0, 0, 1, 2), 2);   // 2.24
  EXPECT_EQ(TPathData::Distance(0, 0, 2, 3), 4);   // 3.61
  // Far beyond 32-bit squares, and no overflow at the ends of the range.
  EXPECT_EQ(TPathData::Distance(0, 0, 100000, 0), 100000);
  EXPECT_EQ(TPathData::Distance(INT32_MIN, 0, INT32_MAX, 0), 4294967295);
  EXPECT_EQ(TPathData::Distance(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), 6074000999);
}

TEST_F(PathTrees, ErrorTexts) {
  EXPECT_EQ(TPathData::PathBuildErrorText(1), "");
  EXPECT_EQ(TPathData::PathBuildErrorText(2),
            "No path exists between the start and end points.  The tree may be incomplete.");
  EXPECT_EQ(TPathData::PathBuildErrorText(3),
            "The end point is in a place that cannot see any nodes in the path tree.  No path exists.");
  EXPECT_EQ(TPathData::PathBuildErrorText(4),
            "The start point is in a place that cannot see any nodes in the path tree.  No path exists.");
  EXPECT_EQ(TPathData::PathBuildErrorText(5), "No paths exist that connect the start room and the end room.");
  EXPECT_EQ(TPathData::PathBuildErrorText(6), "The start room does not exist.");
  EXPECT_EQ(TPathData::PathBuildErrorText(7), "The end room does not exist.");
  EXPECT_EQ(TPathData::PathBuildErrorText(0), "Unrecognized path build error: 0");
  EXPECT_EQ(TPathData::PathBuildErrorText(-12), "Unrecognized path build error: -12");
}

// --- the file -------------------------------------------------------------------

TEST_F(PathTrees, Versions) {
  struct Case {
    const char* header;
    const char* wrapLine;  // nullptr: no wrap line written
    bool read, wraps;
  };
  const Case cases[] = {
      {"Path File 2.0", "1", true, true},
      {"Path File 2.0", "0", true, false},
      {"Path File 2.0", " 1", true, false},
      {"Path File 1.0", nullptr, true, false},
      {"Path File 1.1", "1", true, true},
      {"Path File  2 . 0 ", "1", true, true},
      {"Path File 3.0", "1", true, true},
      {"Path File 3.-1", "1", true, true},
      {"Path File 3.5", "1", false, false},
      {"Path File 4.0", "1", false, false},
      {"Path File 0.9", "1", false, false},
      {"Path File 2", "1", false, false},
      {"Path File .2", "1", false, false},
      {"Path File 2.x", "1", false, false},
      {"Path file 2.0", "1", false, false},
      {"", "1", false, false},
  };
  for (const Case& c : cases) {
    // One node on the floor: a read file sees it.
    std::string text = std::string(c.header) + "\r\n5\r\n6\r\n";
    if (c.wrapLine) text += std::string(c.wrapLine) + "\r\n";
    if (std::string(c.header).find("3.") != std::string::npos) text += "1\r\nRoom\r\n";
    text += "1\r\n4\r\n2\r\n0\r";
    if (std::string(c.header).find(" 1.0") == std::string::npos && std::string(c.header).find("1.1") == std::string::npos)
      text += "\n" + std::string(8, '\0') + std::string("\x01\0\0\0\0\0\0\0", 8);  // LF, table, path
    if (std::string(c.header).find("3.") != std::string::npos) text += std::string(8, '\0');
    EXPECT_TRUE(loadBytes(text)) << c.header;
    EXPECT_EQ(data.RoomCount(), c.read ? 1 : 0) << c.header;
    EXPECT_EQ(data.Wraps(), c.wraps) << c.header;
    EXPECT_EQ(data.WalkColor(), c.read ? 5u : pathWalkColorDefault) << c.header;
    EXPECT_EQ(data.BlockColor(), c.read ? 6u : pathBlockColorDefault) << c.header;
    if (c.read) {
      EXPECT_EQ(data.Room(0)->Node(0).x, 4);
      EXPECT_EQ(data.Room(0)->Node(0).y, 2);
    }
    // Put the defaults back for the next case.
    ASSERT_TRUE(load(pthFile()));
  }
}

TEST_F(PathTrees, TextLinesThatAreNotNumbers) {
  const std::string text =
      "Path File 1.0\r\nwhite\r\n-1\r\n3\r\n"
      "x\r\n-4\r\n3\r\n1\r\n7\r\nnode\r\n"  // node 0: (0, 0), links to 1; 7 and "node" are skipped
      "9\r\n9\r\n1\r\n0\r\n"                // node 1: (9, 9), links to 0
      "3\r\n3\r\n0\r\n";
  ASSERT_TRUE(loadBytes(text));
  EXPECT_EQ(data.WalkColor(), pathWalkColorDefault);
  EXPECT_EQ(data.BlockColor(), 0xFFFFFFFFu);
  const TPathRoom* room = data.Room(0);
  ASSERT_NE(room, nullptr);
  ASSERT_EQ(room->NodeCount(), 3);
  EXPECT_EQ(room->Node(0).x, 0);
  EXPECT_EQ(room->Node(0).y, 0);
  EXPECT_EQ(room->Node(0).neighbours, std::vector<int32_t>{1});
  EXPECT_EQ(room->Node(1).neighbours, std::vector<int32_t>{0});
  EXPECT_TRUE(room->Node(2).neighbours.empty());
  EXPECT_EQ(room->LookupEntry(0, 1).distance, 13);
  EXPECT_EQ(room->LookupEntry(2, 0).pathIndex, -1);
}

// A room of eight nodes in no regular pattern, with one-way links, node 7 a
// dead end: no two ways between a pair have the same length, so both
// searches must agree.
pthRoom irregularRoom() {
  pthRoom room;
  room.nodes = {node(10, 10, {1, 2}),   node(47, 13, {0, 3, 4}), node(21, 52, {0, 4, 5}),
                node(88, 19, {1, 6}),   node(63, 49, {1, 2, 6, 7}), node(14, 97, {2, 7}),
                node(101, 71, {3, 4}),  node(59, 103, {})};
  return room;
}

TEST_F(PathTrees, PrecomputeMatchesAWrittenTable) {
  static int pumps = 0;
  pumps = 0;
  data.PumpSet([] { ++pumps; });
  pthFile v1;
  v1.major = 1;
  v1.rooms = {irregularRoom()};
  ASSERT_TRUE(load(v1, "One.pth"));
  EXPECT_EQ(pumps, 64);  // after every pair
  pthFile v2;
  v2.rooms = {irregularRoom()};
  PthTableCompute(v2.rooms[0]);
  TPathData written;
  folder.write("game/Two.pth", PthWrite(v2));
  ASSERT_TRUE(written.PathsLoad("Two.pth"));
  EXPECT_EQ(pumps, 64);  // a table is read, not searched

  const TPathRoom* computed = data.Room(0);
  const TPathRoom* read = written.Room(0);
  ASSERT_NE(computed, nullptr);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(computed->NodeCount(), 8);
  EXPECT_EQ(computed->NodePathCount(), read->NodePathCount());
  int32_t joined = 0;
  for (int32_t e = 0; e < 8; ++e) {
    for (int32_t s = 0; s < 8; ++s) {
      const pathLookupEntry a = computed->LookupEntry(s, e), b = read->LookupEntry(s, e);
      ASSERT_EQ(a.distance, b.distance) << s << " -> " << e;
      ASSERT_EQ(a.pathIndex, b.pathIndex) << s << " -> " << e;
      if (a.pathIndex < 0) continue;
      ++joined;
      EXPECT_EQ(computed->NodePath(a.pathIndex), read->NodePath(b.pathIndex)) << s << " -> " << e;
      EXPECT_EQ(computed->NodePath(a.pathIndex).front(), s);
      EXPECT_EQ(computed->NodePath(a.pathIndex).back(), e);
    }
  }
  EXPECT_EQ(joined, 64 - 7);  // every pair but those leaving node 7
  EXPECT_EQ(computed->LookupEntry(3, 3).distance, 0);
  EXPECT_EQ(computed->NodePath(computed->LookupEntry(3, 3).pathIndex), std::vector<int32_t>{3});

  // The same route either way on a floor.
  std::vector<std::string> rows(110, std::string(110, '#'));
  for (const pthNode& n : irregularRoom().nodes)
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) rows[size_t(n.y + dy)][size_t(n.x + dx)] = '.';
  data.WalkMapSet(mapOf(rows));
  written.WalkMapSet(mapOf(rows));
  pathPath a, b;
  ASSERT_EQ(data.PathBuild(at(11, 11), at(58, 104), a, false), 1);
  ASSERT_EQ(written.PathBuild(at(11, 11), at(58, 104), b, false), 1);
  EXPECT_EQ(pointsText(a), pointsText(b));
  EXPECT_EQ(a.distance, b.distance);
  EXPECT_EQ(data.PathBuild(at(58, 104), at(11, 11), a, false), 2);  // node 7 leads nowhere
}

TEST_F(PathTrees, PrecomputeOnAFullyLinkedRoom) {
  // Twelve nodes all linked to all: the branch and bound ends in time and
  // finds the straight link whenever it is the shortest.
  pthRoom room;
  for (int32_t i = 0; i < 12; ++i) {
    pthNode n = node(20 + (i * 37) % 90, 15 + (i * 53) % 70, {});
    for (int32_t j = 0; j < 12; ++j)
      if (j != i) n.neighbours.push_back(j);
    room.nodes.push_back(n);
  }
  pthFile v1;
  v1.major = 1;
  v1.rooms = {room};
  ASSERT_TRUE(load(v1));
  PthTableCompute(room);
  const TPathRoom* computed = data.Room(0);
  for (int32_t e = 0; e < 12; ++e)
    for (int32_t s = 0; s < 12; ++s)
      EXPECT_EQ(computed->LookupEntry(s, e).distance, room.table[size_t(s + e * 12)].distance) << s << " " << e;
}

TEST_F(PathTrees, PrecomputeStopsAtItsStepBudget) {
  // The largest room a version-1 file may hold, a chain: searching every pair
  // would take billions of steps. The load ends, says so, and keeps what it
  // found before the budget ran out.
  pthRoom chain;
  for (int32_t i = 0; i < pathNodeCountComputedMax; ++i) {
    pthNode n = node(1 + i % 100, 1 + i / 100, {});
    if (i > 0) n.neighbours.push_back(i - 1);
    if (i + 1 < pathNodeCountComputedMax) n.neighbours.push_back(i + 1);
    chain.nodes.push_back(n);
  }
  pthFile v1;
  v1.major = 1;
  v1.rooms = {chain};
  ASSERT_TRUE(load(v1));
  EXPECT_NE(log().find("Error: TPathRoom.PrecomputePaths - Search limit reached in path tree \"\".  Some node "
                       "pairs have no path.\r\n"),
            std::string::npos);
  const TPathRoom* room = data.Room(0);
  EXPECT_EQ(room->NodePath(room->LookupEntry(5, 0).pathIndex), (std::vector<int32_t>{5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(room->LookupEntry(0, pathNodeCountComputedMax - 1).pathIndex, -1);
  EXPECT_NE(room->LookupEntry(7, 7).pathIndex, -1);  // a node to itself needs no search
}

TEST_F(PathTrees, DoorsAndJourneysAreKept) {
  pthFile file;
  file.major = 3;
  pthRoom room;
  room.name = "Hall";
  room.nodes = {node(1, 1, {})};
  PthTableCompute(room);
  file.rooms = {room};
  file.doors = {{"Front door", 0, 1, 2, 1, 3, 4}};
  pthLeg leg;
  leg.room = 0;
  leg.door = 0;
  leg.points = {{5, 6}, {7, 8}};
  file.journeys = {{0, 1, 42, {leg}}};
  ASSERT_TRUE(load(file));
  ASSERT_EQ(data.Doors().size(), 1u);
  EXPECT_EQ(data.Doors()[0].name, "Front door");
  EXPECT_EQ(data.Doors()[0].yB, 4);
  ASSERT_EQ(data.Journeys().size(), 1u);
  EXPECT_EQ(data.Journeys()[0].distance, 42);
  ASSERT_EQ(data.Journeys()[0].legs.size(), 1u);
  EXPECT_EQ(data.Journeys()[0].legs[0].points[1].y, 8);
  EXPECT_EQ(data.Room(0)->Name(), "Hall");
}

// A version-3 file with two rooms of nodes, node paths, a door and a journey.
pthFile fullFile() {
  pthFile file;
  file.major = 3;
  pthRoom a = irregularRoom(), b;
  a.name = "A";
  PthTableCompute(a);
  b.name = "B";
  b.nodes = {node(3, 4, {1}), node(9, 4, {0})};
  PthTableCompute(b);
  file.rooms = {a, b};
  file.doors = {{"Door", 0, 1, 1, 1, 2, 2}};
  pthLeg leg;
  leg.points = {{1, 2}};
  file.journeys = {{0, 1, 5, {leg, leg}}};
  return file;
}

TEST_F(PathTrees, CutFilesAreRefused) {
  pthMarks marks;
  const std::string whole = PthWrite(fullFile(), &marks);
  ASSERT_TRUE(loadBytes(whole));
  ASSERT_EQ(data.RoomCount(), 2);
  // Every cut inside the binary part of the first room or later is refused;
  // cuts inside the text load or are refused, but never read past the end.
  for (size_t length = 0; length < whole.size(); ++length) {
    const bool loaded = loadBytes(whole.substr(0, length));
    if (length >= marks.tables[0]) {
      EXPECT_FALSE(loaded) << length;
      EXPECT_EQ(data.RoomCount(), 0) << length;
    }
  }
  EXPECT_NE(log().find("Error: TPathData.PathsLoad - Invalid path data in file \"Room.pth\".  No path tree loaded.\r\n"),
            std::string::npos);
}

TEST_F(PathTrees, CorruptFilesAreRefused) {
  pthMarks marks;
  const std::string whole = PthWrite(fullFile(), &marks);
  auto withI32 = [&](size_t offset, int32_t value) {
    std::string bytes = whole;
    for (int i = 0; i < 4; ++i) bytes[offset + size_t(i)] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
    return bytes;
  };
  const pthFile full = fullFile();
  const int32_t usedA = static_cast<int32_t>(full.rooms[0].paths.size());
  // The first table entry of room A is (0 -> 0): its path index, then the
  // first node path's count and its first node.
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"a path index past the node paths", withI32(marks.tables[0] + 4, usedA)},
      {"a path index below -1", withI32(marks.tables[0] + 4, -2)},
      {"a node path count past the end", withI32(marks.paths[0], 1 << 30)},
      {"a negative node path count", withI32(marks.paths[0], -1)},
      {"a node past the room", withI32(marks.paths[0] + 4, 8)},
      {"a negative node", withI32(marks.paths[0] + 4, -1)},
      {"a node of room B past its two", withI32(marks.paths[1] + 4, 2)},
      {"a door count past the end", withI32(marks.doors, 1000)},
      {"a negative door count", withI32(marks.doors, -3)},
      {"a journey count past the end", withI32(marks.journeys, 1 << 28)},
      {"a leg count past the end", withI32(marks.journeys + 4 + 12, 1 << 29)},
      {"a point count past the end", withI32(marks.journeys + 4 + 16 + 8, 1 << 29)},
      {"a node count the file cannot hold", std::string("Path File 2.0\r\n1\r\n2\r\n0\r\n99999999\r\n1\r\n")},
      {"a version-1 room too large to compute",
       [] {
         std::string text = "Path File 1.0\r\n1\r\n2\r\n" + std::to_string(pathNodeCountComputedMax + 1) + "\r\n";
         for (int32_t i = 0; i <= pathNodeCountComputedMax; ++i) text += "1\r\n1\r\n0\r\n";
         return text;
       }()},
      {"a neighbour count the file cannot hold", std::string("Path File 1.0\r\n1\r\n2\r\n1\r\n1\r\n1\r\n2000000000\r\n")},
      {"a room count the file cannot hold", std::string("Path File 3.0\r\n1\r\n2\r\n0\r\n2000000000\r\n")},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(loadBytes(c.bytes)) << c.what;
    EXPECT_EQ(data.RoomCount(), 0) << c.what;
    EXPECT_TRUE(data.Doors().empty()) << c.what;
  }
  // The door name's length is a u16: past the end is refused as well.
  std::string longName = whole;
  longName[marks.doors + 4] = '\xff';
  longName[marks.doors + 5] = '\xff';
  EXPECT_FALSE(loadBytes(longName));
  // The untouched file still loads.
  EXPECT_TRUE(loadBytes(whole));
  EXPECT_EQ(data.RoomCount(), 2);
}

}  // namespace
