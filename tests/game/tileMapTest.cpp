// Tile maps: reading a map with textured tiles (models on a recording GL
// table), round trips through Save with property values that hold commas and
// quotes, merged tiles, dropped and kept sections, empty cells, rectangular
// layers, and every refusal of Open with its message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fwkMap.h"
#include "modelFixtures.h"

namespace {

uint32_t green(int32_t, int32_t) { return 0xFF20A020; }

// Fixture around one ModelWorld, which gtest builds anew for each test together with its game
// folder. A test writes map text into that folder and opens it, then judges the result by the
// map's own getters, by the text that Save writes, or by the error lines in the log.
class TileMaps : public testing::Test {
 protected:
  // world is declared last in the class but is built before this body runs, so the folder is ready
  // to take the picture. Maps name this file with a backslash and in differing letter case, so
  // opening them also needs a file lookup that accepts both.
  TileMaps() { WritePicture(world.folder, "Tiles/Grass.tga", 8, 8, green); }

  // Writes a map file under the game folder and opens it.
  bool open(TMap& map, const std::string& text, bool merge = false, const std::string& name = "Board.map") {
    world.folder.write("game/" + name, text);
    return map.OpenFile(name, merge);
  }
  // Collects the text behind each "Error: " up to the line end, one line per error. The 7 is the
  // length of that marker: in "Error: A\r\n" the line end is at 8, so 8 - 0 - 7 leaves the one
  // letter. The log is read from its start, so earlier errors of the same test come along too.
  std::string errors() const {
    std::string text = world.log(), errors;
    for (size_t at = text.find("Error: "); at != std::string::npos; at = text.find("Error: ", at + 1))
      errors += text.substr(at + 7, text.find("\r\n", at) - at - 7) + "\n";
    return errors;
  }
  // Save takes the full path, while the folder reads by a name relative to itself. The map is not
  // const because saving changes it: short rows are filled up, so a caller that compares maps has
  // to keep the order of save and compare in mind.
  std::string saved(TMap& map, const std::string& name = "Saved.map") {
    const std::string path = world.folder.game() + name;
    EXPECT_TRUE(map.Save(path));
    return world.folder.read("game/" + name);
  }

  // Everything a map holds, as text, to compare two maps.
  static std::string describe(const TMap& map) {
    std::string text;
    // Tiles, layer sizes and cells all go in, so a moved tile number or a padded row shows as a
    // difference. Of an entity's values only hp is written; a test that cares for another one has
    // to look at it itself.
    for (int32_t i = 0; i < map.TileCount(); ++i) text += "tile " + map.Tile(i)->Text() + "\n";
    for (int32_t l = 0; l < map.LayerCount(); ++l) {
      const mapLayer* layer = map.Layer(l);
      text += "layer " + layer->name + " " + std::to_string(layer->rowCount) + "x" +
              std::to_string(layer->columnCount) + "\n";
      for (const mapRow& row : layer->rows) {
        for (int32_t cell : row) text += std::to_string(cell) + " ";
        text += "\n";
      }
    }
    for (int32_t e = 0; e < map.EntityCount(); ++e) {
      int32_t x, y;
      map.EntityPositionGet(e, x, y);
      text += "entity " + map.EntityTypeGet(e) + " " + std::to_string(x) + "," + std::to_string(y);
      text += " hp=" + map.EntityValueGet(e, "hp") + "\n";
    }
    for (const mapData& data : map.DataSections()) {
      text += "data " + data.name + ":";
      for (const mapValue& v : data.values) text += " " + v.key + "=" + v.value;
      text += "\n";
    }
    return text;
  }

  ModelWorld world;
};

// A board with an oddity in nearly each section: an empty texture, blanks round a key and value,
// an empty cell, short rows, a row that ends its layer, keys given twice, and foreign sections
// whose names contain Map, tiles or entity. Tile numbers and positions count from 1 in the file
// and from 0 in memory.
const char* const kBoard =
    "[Tiles]\r\n"
    "1=Tiles\\Grass.tga,Soft,\"Note=a, b\",\"Say=he said \"\"no\"\"\"\r\n"
    "2=,impassable, Height = 3 \r\n"
    "3=Tiles\\Grass.tga\r\n"
    "[Map 1]\r\n"
    "Name=Ground\r\n"
    "Row 1=1,2,3\r\n"
    "Row 2=,1\r\n"
    "Row 3=2\r\n"
    "[map 2]\r\n"
    "name=Props\r\n"
    "row 1=3\r\n"
    "row 2=DONE\r\n"
    "row 3=1\r\n"
    "[Entity 1]\r\n"
    "Type=Knight\r\n"
    "Position=2,3\r\n"
    "HP=12\r\n"
    "hp=13\r\n"
    "Motto=\"Onward, always\"\r\n"
    "[entity 2]\r\n"
    "position=1,1\r\n"
    "[Legend]\r\n"
    "Author=Someone\r\n"
    "author=Someone else\r\n"
    "[Old Map Notes]\r\n"
    "x=1\r\n"
    "[Spare tiles]\r\n"
    "y=2\r\n"
    "[The entity list]\r\n"
    "z=3\r\n";

TEST_F(TileMaps, OpenReadsTilesLayersEntitiesAndData) {
  TMap map(1);
  ASSERT_TRUE(open(map, kBoard)) << errors();
  ASSERT_EQ(map.TileCount(), 3);
  const TMapTile* first = map.Tile(0);
  EXPECT_EQ(first->Texture(), "Tiles\\Grass.tga");
  EXPECT_NE(first->Model(), 0u);
  // Property names are found whatever the letter case asked for, here and in the next two lookups.
  EXPECT_TRUE(first->HasProperty("soft"));
  EXPECT_EQ(first->PropertyValue("NOTE"), "a, b");
  // In a quoted tile field a doubled quote stands for one quote, and the comma in Note does not
  // end the field.
  EXPECT_EQ(first->PropertyValue("Say"), "he said \"no\"");
  const TMapTile* second = map.Tile(1);
  EXPECT_EQ(second->Model(), 0u);  // no texture, no model
  EXPECT_TRUE(second->Usable());
  // Keys are upper-cased as written, values trimmed.
  EXPECT_EQ(second->Properties()[1].key, " HEIGHT ");
  EXPECT_EQ(second->Properties()[1].value, "3");

  ASSERT_EQ(map.LayerCount(), 2);
  EXPECT_EQ(map.Layer(0)->name, "Ground");
  EXPECT_EQ(map.LayerRowCount(0), 3);
  EXPECT_EQ(map.LayerColumnCount(0), 3);
  // "Row 2=,1" has an empty first field, which becomes -1, then tile 1, which becomes index 0. The
  // row stays two cells long although the layer counts three columns, so code that walks the
  // columns has to check each row's own length.
  EXPECT_EQ(map.Layer(0)->rows[1], (mapRow{-1, 0}));
  EXPECT_EQ(map.Layer(0)->rows[2], (mapRow{1}));
  EXPECT_EQ(map.LayerRowCount(1), 1);  // "DONE" ends the layer
  EXPECT_EQ(map.LayerRowCount(2), 0);
  EXPECT_EQ(map.LayerColumnCount(-1), 0);
  EXPECT_TRUE(map.TileHasProperty(0, 0, 1, "Impassable"));
  EXPECT_FALSE(map.TileHasProperty(0, 0, 0, "Impassable"));
  EXPECT_FALSE(map.TileHasProperty(0, 1, 0, "Impassable"));  // empty cell
  EXPECT_FALSE(map.TileHasProperty(0, 1, 2, "Impassable"));  // past a short row
  EXPECT_FALSE(map.TileHasProperty(0, 9, 0, "Impassable"));
  EXPECT_FALSE(map.TileHasProperty(5, 0, 0, "Impassable"));

  ASSERT_EQ(map.EntityCount(), 2);
  int32_t x, y;
  map.EntityPositionGet(0, x, y);
  // "Position=2,3" is kept as 1,2, one less on each axis.
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(1, 2));
  EXPECT_EQ(map.EntityTypeGet(0), "KNIGHT");
  EXPECT_EQ(map.EntityValueGet(0, "hp"), "13");  // the later value replaces
  // Unlike a tile field, an entity value keeps its surrounding quotes as part of the text.
  EXPECT_EQ(map.EntityValueGet(0, "MOTTO"), "\"Onward, always\"");
  EXPECT_EQ(map.EntityValueGet(0, "none"), "");
  EXPECT_EQ(map.EntityTypeGet(1), "");
  map.EntityPositionGet(2, x, y);
  // Index 2 is one past the last entity. A bad index yields -1,-1, which no opened entity can
  // have, since positions below 1 are refused.
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(-1, -1));
  EXPECT_EQ(map.EntityTypeGet(-1), "");

  // Only the section that is not the map's own is kept; a key met twice keeps the last.
  ASSERT_EQ(map.DataSections().size(), 1u);
  EXPECT_EQ(map.DataSections()[0].name, "LEGEND");
  ASSERT_EQ(map.DataSections()[0].values.size(), 1u);
  EXPECT_EQ(map.DataSections()[0].values[0].key, "AUTHOR");
  EXPECT_EQ(map.DataSections()[0].values[0].value, "Someone else");
  EXPECT_EQ(errors(), "");
}

TEST_F(TileMaps, RoundTrips) {
  TMap map(1);
  ASSERT_TRUE(open(map, kBoard)) << errors();
  const std::string text = saved(map);
  // Layers are made rectangular: both get three rows of three cells.
  EXPECT_EQ(map.LayerRowCount(1), 3);
  EXPECT_EQ(map.LayerColumnCount(1), 3);
  // Described after the save on purpose: the Props layer had one row until then and has three now.
  // A description from before the save would not match the map read back from the file.
  const std::string before = describe(map);

  TMap again(1);
  ASSERT_TRUE(open(again, text, false, "Saved.map")) << errors() << text;
  // Every tile is used; numbered by first use they keep their numbers.
  EXPECT_EQ(describe(again), before) << text;
  // Saving what was just read gives the same bytes, so repeated saves do not drift.
  EXPECT_EQ(saved(again, "Again.map"), text);

  // The file as written: quoted fields, blanks for empty cells, values as read.
  EXPECT_NE(text.find("1=Tiles\\Grass.tga,SOFT,\"NOTE=a, b\",\"SAY=he said \"\"no\"\"\"\r\n"), std::string::npos);
  // The blanks round the key survive and those round the value are gone, as they were in memory.
  EXPECT_NE(text.find("2=,IMPASSABLE, HEIGHT =3\r\n"), std::string::npos);
  // An empty cell is written as a single blank, and the short rows 2 and 3 are filled to three
  // cells.
  EXPECT_NE(text.find("[map 1]\r\nname=Ground\r\nrow 1=1,2,3\r\nrow 2= ,1, \r\nrow 3=2, , \r\n"), std::string::npos);
  EXPECT_NE(text.find("[map 2]\r\nname=Props\r\nrow 1=3, , \r\nrow 2= , , \r\nrow 3= , , \r\n"), std::string::npos);
  // The type and position come first, with the position counted from 1 again, then the remaining
  // values. HP stands once, with the later of its two values.
  EXPECT_NE(text.find("[entity 1]\r\ntype=KNIGHT\r\nposition=2,3\r\nHP=13\r\nMOTTO=\"Onward, always\"\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("[entity 2]\r\ntype=\r\nposition=1,1\r\n"), std::string::npos);
  EXPECT_NE(text.find("[LEGEND]\r\nAUTHOR=Someone else\r\n"), std::string::npos);
  EXPECT_EQ(text.find("Notes"), std::string::npos);
  EXPECT_EQ(text.find("Spare"), std::string::npos);
}

TEST_F(TileMaps, QuotedValuesSurviveARoundTrip) {
  // Each value comes back the same, whatever it holds.
  const std::vector<std::string> values = {"a,b", "\"", "say \"hi\"", ",", "\"\"", "x\",\"y", "a=b,c"};
  TMap map(1);
  std::string text = "[tiles]\r\n";
  for (size_t i = 0; i < values.size(); ++i) {
    std::string field = "K" + std::to_string(i) + "=" + values[i];
    // Quotes inside the field are doubled and the whole field is then quoted: value 2 becomes
    // 3=,"K2=say ""hi""". The empty field before it is the texture, so no picture is needed.
    text += std::to_string(i + 1) + "=,\"" + UtilStringReplace(field, "\"", "\"\"") + "\"\r\n";
  }
  text += "[map 1]\r\nname=L\r\nrow 1=";
  // Each tile is placed once and in list order. Tiles without a cell would not be saved, and
  // another order would change their numbers in the second map.
  for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + std::to_string(i + 1);
  text += "\r\n";
  ASSERT_TRUE(open(map, text)) << errors();
  for (size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(map.Tile(int32_t(i))->PropertyValue("K" + std::to_string(i)), values[i]);
  TMap again(1);
  ASSERT_TRUE(open(again, saved(map), false, "Saved.map")) << errors();
  ASSERT_EQ(again.TileCount(), int32_t(values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(again.Tile(int32_t(i))->PropertyValue("K" + std::to_string(i)), values[i]) << i;
    // A count of one shows that no comma inside a value split it into a further property.
    EXPECT_EQ(again.Tile(int32_t(i))->Properties().size(), 1u) << i;
  }
}

TEST_F(TileMaps, MergedTiles) {
  // Tiles 1 and 2 differ only in the letter case of the texture and of the key, which does not
  // count. Tile 3 differs in the case of its value, which does.
  const std::string text =
      "[tiles]\r\n1=tiles\\grass.TGA,Wet=yes\r\n2=Tiles\\Grass.tga,WET=yes\r\n3=Tiles\\Grass.tga,WET=Yes\r\n"
      "[map 1]\r\nname=L\r\nrow 1=1,2,3\r\n";
  TMap merged(1);
  ASSERT_TRUE(open(merged, text, true)) << errors();
  EXPECT_EQ(merged.TileCount(), 2);  // values compare with their letter case
  EXPECT_EQ(merged.Layer(0)->rows[0], (mapRow{0, 0, 1}));
  const std::string file = saved(merged);
  // The merged tile keeps the texture spelling met first. Cell 3 now refers to the second tile of
  // the list, so the written numbers close up to 1 and 2.
  EXPECT_NE(file.find("[tiles]\r\n1=tiles\\grass.TGA,WET=yes\r\n2=Tiles\\Grass.tga,WET=Yes\r\n\r\n[map 1]"),
            std::string::npos)
      << file;
  // Merging again keeps the list and reuses what is equal.
  ASSERT_TRUE(open(merged, text, true)) << errors();
  EXPECT_EQ(merged.TileCount(), 2);
  // Without merging every definition is its own tile, and the list starts anew.
  TMap plain(1);
  ASSERT_TRUE(open(plain, text)) << errors();
  ASSERT_TRUE(open(plain, text)) << errors();
  EXPECT_EQ(plain.TileCount(), 3);
  EXPECT_EQ(plain.Layer(0)->rows[0], (mapRow{0, 1, 2}));
  // Equal indexes come out whichever of the two calls runs first: one adds the tile and the other
  // finds it. The next line shows that without merging equal tiles get separate indexes.
  EXPECT_EQ(merged.TileAdd("", "A=1", true), merged.TileAdd("", "a=1", true));
  EXPECT_NE(merged.TileAdd("", "A=1", false), merged.TileAdd("", "A=1", false));
}

TEST_F(TileMaps, UnusedTilesAreNotSaved) {
  TMap map(1);
  // Numbers are given by first use, row by row: tile 3 is met first and becomes 1, tile 1 becomes
  // 2, and tile 2 has no cell. The saved list still follows the order in memory, so "2=,A" stands
  // before "1=,C".
  ASSERT_TRUE(open(map, "[tiles]\r\n1=,A\r\n2=,B\r\n3=,C\r\n[map 1]\r\nname=L\r\nrow 1=3,,3\r\nrow 2=1\r\n")) << errors();
  const std::string file = saved(map);
  EXPECT_NE(file.find("[tiles]\r\n2=,A\r\n1=,C\r\n\r\n[map 1]\r\nname=L\r\nrow 1=1, ,1\r\nrow 2=2, , \r\n"),
            std::string::npos)
      << file;
  EXPECT_EQ(file.find(",B"), std::string::npos);
}

TEST_F(TileMaps, SaveReplacesTheWholeFile) {
  TMap map(1);
  ASSERT_TRUE(open(map, "[tiles]\r\n1=,A\r\n[map 1]\r\nname=L\r\nrow 1=1\r\n")) << errors();
  world.folder.write("game/Saved.map", "[Old]\r\nkey=value\r\n[tiles]\r\n9=,Z\r\n");
  const std::string file = saved(map);
  // The whole text is compared, so a leftover of [Old] or of tile 9 would fail, and so would a
  // changed blank line between sections.
  EXPECT_EQ(file, "[tiles]\r\n1=,A\r\n\r\n[map 1]\r\nname=L\r\nrow 1=1\r\n");
}

// One refused file: a label for the failure message, the text, and the expected errors in the form
// errors() returns, each ending in a line feed.
struct Refusal {
  const char* what;
  std::string text;
  std::string error;
};

TEST_F(TileMaps, Refusals) {
  const std::string layer = "[map 1]\r\nname=L\r\nrow 1=1\r\n";
  // Tile numbers must start at 1 and run without a gap: "2=,A" alone counts as no tiles, and in 1,
  // 2, 4 the list ends at 2, so cell 4 is refused. Positions start at 1 as well. The last case
  // takes the smallest 32-bit number, from which 1 cannot be subtracted without overflow.
  const Refusal cases[] = {
      {"no sections", "", "TMap.Open - Unable to open map file \"Bad.map\".\n"},
      {"no tiles", layer, "TMap.Open - Map file \"Bad.map\" contains no tile definitions.  Tile definitions required.\n"},
      {"tiles from 2", "[tiles]\r\n2=,A\r\n" + layer,
       "TMap.Open - Map file \"Bad.map\" contains no tile definitions.  Tile definitions required.\n"},
      {"a texture that does not load", "[tiles]\r\n1=Tiles\\Missing.tga,A\r\n" + layer,
       "TMap.TileAdd - Unable to create tile from \"Tiles\\Missing.tga\".\n"
       "TMap.Open - Unable to add tile based on texture \"Tiles\\Missing.tga\" from section \"tiles\" of \"Bad.map\".\n"},
      {"no layers", "[tiles]\r\n1=,A\r\n[map 2]\r\nname=L\r\n",
       "TMap.Open - Map file \"Bad.map\" contains no map layers.  Minimally \"map 1\" is required with a name.\n"},
      {"a layer without a name", "[tiles]\r\n1=,A\r\n[map 1]\r\nname=\r\nrow 1=1\r\n",
       "TMap.Open - Map file \"Bad.map\" contains no map layers.  Minimally \"map 1\" is required with a name.\n"},
      {"a tile past the list", "[tiles]\r\n1=,A\r\n2=,B\r\n4=,D\r\n[map 1]\r\nname=L\r\nrow 1=1,2\r\nrow 2=4\r\n",
       "TMap.Open - Invalid tile index \"4\" in section map 1 of \"Bad.map\".\n"},
      {"tile 0", "[tiles]\r\n1=,A\r\n[map 1]\r\nname=L\r\nrow 1=0\r\n",
       "TMap.Open - Invalid tile index \"0\" in section map 1 of \"Bad.map\".\n"},
      {"a blank before the number", "[tiles]\r\n1=,A\r\n2=,B\r\n[map 1]\r\nname=L\r\nrow 1=,1, 2\r\n",
       "TMap.Open - Invalid tile index \" 2\" in section map 1 of \"Bad.map\".\n"},
      {"not a number", "[tiles]\r\n1=,A\r\n[map 1]\r\nname=L\r\n[map 2]\r\nname=M\r\nrow 1=x\r\n",
       "TMap.Open - Invalid tile index \"x\" in section map 2 of \"Bad.map\".\n"},
      {"one number for a position", "[tiles]\r\n1=,A\r\n" + layer + "[entity 1]\r\nposition=,3,\r\n",
       "TMap.Open - Invalid position \",3,\" defined for entity in \"Bad.map\".\n"},
      {"a position that is not numbers", "[tiles]\r\n1=,A\r\n" + layer + "[entity 1]\r\nposition=a,b\r\n",
       "TMap.Open - Invalid position \"a,b\" defined for entity in \"Bad.map\".\n"},
      {"x of 0", "[tiles]\r\n1=,A\r\n" + layer + "[entity 1]\r\nposition=0,5\r\n",
       "TMap.Open - Invalid X position \"0\" defined for entity in \"Bad.map\".  Map position cannot be negative.\n"},
      {"y of 0", "[tiles]\r\n1=,A\r\n" + layer + "[entity 1]\r\nposition=5,0\r\n",
       "TMap.Open - Invalid Y position \"0\" defined for entity in \"Bad.map\".  Map position cannot be negative.\n"},
      {"y below 0", "[tiles]\r\n1=,A\r\n" + layer + "[entity 1]\r\nposition=5,-2147483648\r\n",
       "TMap.Open - Invalid Y position \"-2147483648\" defined for entity in \"Bad.map\".  Map position cannot be "
       "negative.\n"},
  };
  for (const Refusal& c : cases) {
    TMap map(1);
    // A good map is opened first, so the empty counts at the end prove that the failed open
    // cleared it rather than that it was never filled.
    world.folder.write("game/Bad.map", "[tiles]\r\n1=,Old\r\n" + layer);
    ASSERT_TRUE(map.OpenFile("Bad.map", false));
    // The log keeps growing from case to case, so the length so far marks where this case's lines
    // begin.
    const std::string before = errors();
    EXPECT_FALSE(open(map, c.text, false, "Bad.map")) << c.what;
    // The map's own lines come last (a texture that does not load logs first).
    const std::string added = errors().substr(before.size());
    // Compares only the tail that is as long as the expected text. With 50 characters logged and
    // 80 expected, min gives 50 and the start is 0; without it the unsigned subtraction would wrap
    // round.
    EXPECT_EQ(added.substr(added.size() - std::min(added.size(), c.error.size())), c.error) << c.what << "\n" << added;
    // Nothing of the failed file stays, nor of the map before it.
    EXPECT_EQ(map.TileCount(), 0) << c.what;
    EXPECT_EQ(map.LayerCount(), 0) << c.what;
    EXPECT_EQ(map.EntityCount(), 0) << c.what;
    EXPECT_TRUE(map.DataSections().empty()) << c.what;
  }
}

TEST_F(TileMaps, AFailedMergeKeepsTheTiles) {
  TMap map(1);
  ASSERT_TRUE(open(map, "[tiles]\r\n1=,A\r\n[map 1]\r\nname=L\r\nrow 1=1\r\n", true));
  // Cell 2 is refused although the merged list holds two tiles by then, because cell numbers refer
  // to the tiles of the file being read, and this file defines one.
  EXPECT_FALSE(open(map, "[tiles]\r\n1=,B\r\n[map 1]\r\nname=L\r\nrow 1=2\r\n", true));
  // Both A and B stay: the list that merging builds up survives the failure, while the layers are
  // dropped.
  EXPECT_EQ(map.TileCount(), 2);
  EXPECT_EQ(map.LayerCount(), 0);
}

}  // namespace
