// contentRoom: the demo's rooms, drawn by the builder with their layers.
//
// One manifest line makes the background files of a whole room under its
// folder:
//
//   room <folder> scene <name>        name: street, alley, shop
//
// and writes, below the folder:
//   Background\Background.bmp   the picture of the room (1280 x 720)
//   Background\Walk Area.mat    the floor (entry "Floor", 12632256) and what
//                               blocks it (entry "Block", 16777215)
//   Background\Path Tree.pth    the path tree: the street has nodes round its
//                               lamp post and bench, the shop round its
//                               counter, each with a version-2 table; the
//                               alley a version-1.0 file without nodes
//   Background\Depth Agent.mat  the depth of an agent standing on each pixel
//                               (the low byte of the entry colour: 200 at the
//                               back of the floor down to 66 at the front)
//   Background\Depth Layers.mat the street's lamp post and bench, the shop's
//                               counter, at depths between those of an
//                               agent behind and in front of them; 255
//                               elsewhere
//   Background\Light Agent.mat  the street only: the tint of an agent (white,
//                               darker under the arch on the left, warm by
//                               the lamp)
//   Images\Key.tga              the street only: the key by the bench
// The geometry (floor band, footprints, nodes) is one table per room, so the
// pictures, the maps and the path tree agree; the room scripts
// (demo/Rooms/<room>/Scripts/<room>.vms) place things by the same numbers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "contentCanvas.h"
#include "fwkMat.h"

struct contentRoomFile {
  std::string name;                                       // the content name
  std::string bytes;                                      // written as they are
  std::function<std::unique_ptr<ContentCanvas>()> draw;  // a picture, drawn when written
  std::function<matData()> map;                           // a map image, made when written
};

// The files of a room; false with a message for an unknown scene.
bool ContentRoomPlan(const std::string& folder, const std::string& recipe, const std::vector<std::string>& arguments,
                     std::vector<contentRoomFile>& files, std::string& error);
