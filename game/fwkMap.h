// fwkMap: tile maps kept as ini documents.
//
// A map is a list of tile definitions (a texture and free-form properties,
// each tile owning the model built from its texture), named layers of rows
// of tile indices (-1 for an empty cell), numbered entities with a type, a
// position and free values, and every other section of the file, kept and
// written back as it was read.
//
// File layout: "[tiles]" with keys 1, 2, ... (texture, then "," and CSV
// properties KEY or KEY=value); "[map 1]", "[map 2]", ... each with "name"
// and "row 1", "row 2", ... (CSV cells, blank for empty, else a tile number;
// "DONE" or a missing row ends the layer); "[entity 1]", ... with "position"
// (x,y from 1), "type" and any other values. Numbers run from 1 and the
// first one missing ends each list. Sections whose upper-cased name holds
// "TILES", "MAP " or "ENTITY " anywhere are not kept as data.
//
// Open stops at the first fault, logs it and leaves the map empty. With tile
// merging the tile list stays and an equal definition reuses its tile. Save
// makes the layers rectangular, numbers the tiles by first use in the layers
// (unused tiles are not written) and writes a property field between double
// quotes when it holds "," or a double quote, so that the file reads back
// the same map.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fwkIni.h"
#include "fwkModel.h"

struct mapValue {
  std::string key;  // upper case
  std::string value;
};
using mapValueList = std::vector<mapValue>;

struct mapData {
  std::string name;  // upper case
  mapValueList values;
};

struct mapEntity {
  std::string type;  // upper case
  int32_t x = 0;     // 0-based
  int32_t y = 0;
  mapValueList values;
};

using mapRow = std::vector<int32_t>;  // tile indices, -1 for an empty cell

struct mapLayer {
  std::string name;
  int32_t rowCount = 0;
  int32_t columnCount = 0;  // the longest row
  std::vector<mapRow> rows;
};

class TMapTile : public TUtilBase {
 public:
  // Parses the property text and builds the model of a named texture.
  TMapTile(int32_t display, const std::string& texture, const std::string& propertyText);
  ~TMapTile() override;
  TMapTile(const TMapTile&) = delete;
  TMapTile& operator=(const TMapTile&) = delete;

  virtual bool Equals(const TMapTile& other) const;
  // The definition as the file writes it: texture, then ",KEY" or ",KEY=value".
  virtual std::string Text() const;

  // The texture is empty or its model was built.
  bool Usable() const { return texture_.empty() || model_ != 0; }
  const std::string& Texture() const { return texture_; }
  const mapValueList& Properties() const { return properties_; }
  modelHandle Model() const { return model_; }
  bool HasProperty(const std::string& key) const;
  std::string PropertyValue(const std::string& key) const;  // "" when absent

 private:
  const mapValue* Find(const std::string& key) const;

  std::string texture_;
  mapValueList properties_;
  modelHandle model_ = 0;
};

class TMap : public TUtilBase {
 public:
  explicit TMap(int32_t display) : display_(display) {}
  ~TMap() override = default;
  TMap(const TMap&) = delete;
  TMap& operator=(const TMap&) = delete;

  // A new tile on the map's display.
  virtual std::unique_ptr<TMapTile> TileCreate(const std::string& texture, const std::string& propertyText);
  // Writes the map; true when the file was written whole.
  virtual bool Save(const std::string& fileName);

  bool OpenFile(const std::string& fileName, bool mergeTiles);
  bool Open(TIniData& ini, const std::string& fileName, bool mergeTiles);
  // The index of the new (or, merging, the equal) tile; -1 when it cannot be made.
  int32_t TileAdd(const std::string& texture, const std::string& propertyText, bool merge);

  int32_t TileCount() const { return static_cast<int32_t>(tiles_.size()); }
  const TMapTile* Tile(int32_t index) const;
  int32_t LayerCount() const { return static_cast<int32_t>(layers_.size()); }
  const mapLayer* Layer(int32_t index) const;
  int32_t LayerRowCount(int32_t layer) const;
  int32_t LayerColumnCount(int32_t layer) const;
  // The tile index of a cell; -1 for an empty cell or any index out of range.
  int32_t CellGet(int32_t layer, int32_t row, int32_t column) const;
  bool TileHasProperty(int32_t layer, int32_t row, int32_t column, const std::string& key) const;
  int32_t EntityCount() const { return static_cast<int32_t>(entities_.size()); }
  // 0-based; -1, -1 for a bad index.
  void EntityPositionGet(int32_t index, int32_t& x, int32_t& y) const;
  std::string EntityTypeGet(int32_t index) const;
  std::string EntityValueGet(int32_t index, const std::string& key) const;
  const std::vector<mapData>& DataSections() const { return data_; }

 private:
  void Clear(bool keepTiles);
  bool Fail(const std::string& message);

  int32_t display_;
  std::vector<mapData> data_;
  std::vector<mapEntity> entities_;
  std::vector<std::unique_ptr<TMapTile>> tiles_;
  std::vector<mapLayer> layers_;
};
