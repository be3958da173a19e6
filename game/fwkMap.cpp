/*
 * Reads a tile map from an ini document into memory, answers queries about its cells, tiles and
 * entities, and writes it back. Loading goes through Open, which clears the old content, then
 * takes tiles, layers, entities and leftover sections in that order. Tiles come first because
 * layer cells hold indices into the tile list, not the numbers used in the file. Save turns those
 * indices back into file numbers, so a tile's index can change between saving and loading.
 * Property, entity and data keys are upper-cased when stored, and key lookups upper-case what they
 * are asked for.
 */
#include "fwkMap.h"

#include <algorithm>

#include "fwkLog.h"
#include "fwkUtilities.h"

namespace {

// Section and key names of the file.
const char* const kTilesSection = "tiles";
const char* const kLayerPrefix = "map ";
const char* const kRowPrefix = "row ";
const char* const kEntityPrefix = "entity ";
const char* const kNameKey = "name";
const char* const kTypeKey = "type";
const char* const kPositionKey = "position";
const char* const kRowEnd = "DONE";
// Upper-cased names that mark a section as the map's own, never kept as data.
const char* const kOwnSectionMarks[] = {"TILES", "MAP ", "ENTITY "};
// Lookups take this as the value of a key that is absent: no value read from
// a file holds a carriage return.
const char* const kAbsent = "\r";

// A property field of the tile text, quoted when a CSV split would cut it.
std::string csvField(const std::string& field) {
  // A field such as NAME=a,b becomes "NAME=a,b" with its quotes, and a quote inside the field is
  // doubled. Other fields stay bare.
  if (field.find_first_of(",\"") == std::string::npos) return field;
  return "\"" + UtilStringReplace(field, "\"", "\"\"") + "\"";
}

// Keeps keys unique: a repeated key overwrites the earlier value but stays in its first place. The
// comparison is exact, so callers pass keys already in upper case.
void valueSet(mapValueList& values, const std::string& key, const std::string& value) {
  for (mapValue& entry : values) {
    if (entry.key == key) {
      entry.value = value;
      return;
    }
  }
  values.push_back({key, value});
}

bool wholeNumber(const std::string& text, int32_t& value) { return UtilStringToInt32(text, value); }

}  // namespace

// --- TMapTile ------------------------------------------------------------------------

TMapTile::TMapTile(int32_t display, const std::string& texture, const std::string& propertyText)
    : texture_(texture) {
  if (!propertyText.empty()) {
    utilArrayString fields;
    UtilCSVSplit(propertyText, fields);  // an unclosed quote keeps the fields before it
    for (const std::string& field : fields.strings) {
      // Only the first '=' splits, so A=b=c gives key A with value b=c. A field without '=' is a
      // bare flag with an empty value.
      size_t equals = field.find('=');
      if (equals == std::string::npos)
        properties_.push_back({UtilUpperCase(field), ""});
      else
        properties_.push_back({UtilUpperCase(field.substr(0, equals)), UtilTrim(field.substr(equals + 1))});
    }
  }
  // A model handle that stays 0 for a named texture makes Usable() false, and TileAdd then drops
  // the tile. An empty texture needs no model.
  if (!texture_.empty()) model_ = ModelOpen(display, texture_);
}

TMapTile::~TMapTile() {
  // The tile owns its model, which is why tiles cannot be copied: two copies would delete the same
  // handle.
  if (model_) ModelDelete(model_);
}

// Returns a pointer into properties_, so it must not outlive the tile. If a key was given twice,
// the first one is found.
const mapValue* TMapTile::Find(const std::string& key) const {
  const std::string wanted = UtilUpperCase(key);
  for (const mapValue& property : properties_)
    if (property.key == wanted) return &property;
  return nullptr;
}

bool TMapTile::HasProperty(const std::string& key) const { return Find(key) != nullptr; }

// The result is empty both for a missing key and for a bare flag; HasProperty tells the two apart.
std::string TMapTile::PropertyValue(const std::string& key) const {
  const mapValue* property = Find(key);
  return property ? property->value : std::string();
}

// The order of properties does not matter, since each one is looked up by key in the other tile.
// Texture names compare without regard to case, property values exactly.
bool TMapTile::Equals(const TMapTile& other) const {
  if (UtilUpperCase(texture_) != UtilUpperCase(other.texture_)) return false;
  if (properties_.size() != other.properties_.size()) return false;
  for (const mapValue& property : properties_) {
    const mapValue* match = other.Find(property.key);
    if (!match || match->value != property.value) return false;
  }
  return true;
}

// Texture wall.png with SOLID and NAME=a,b gives wall.png,SOLID,"NAME=a,b". Open cuts the texture
// off at the first comma and passes the rest to the tile's constructor.
std::string TMapTile::Text() const {
  std::string text = texture_;
  for (const mapValue& property : properties_)
    text += "," + csvField(property.value.empty() ? property.key : property.key + "=" + property.value);
  return text;
}

// --- TMap ------------------------------------------------------------------------------

std::unique_ptr<TMapTile> TMap::TileCreate(const std::string& texture, const std::string& propertyText) {
  // The hook for derived maps that need their own tile class. TileAdd treats a null result as a
  // failure.
  return std::make_unique<TMapTile>(display_, texture, propertyText);
}

// The tile is built in full before it is compared, so on a match the new one, with its model, is
// destroyed on return and the index of the first equal tile is given back.
int32_t TMap::TileAdd(const std::string& texture, const std::string& propertyText, bool merge) {
  std::unique_ptr<TMapTile> tile = TileCreate(texture, propertyText);
  if (!tile || !tile->Usable()) {
    LogError("TMap.TileAdd - Unable to create tile from " + UtilQuoted(texture) + ".");
    return -1;
  }
  if (merge)
    for (size_t i = 0; i < tiles_.size(); ++i)
      if (tiles_[i]->Equals(*tile)) return static_cast<int32_t>(i);
  tiles_.push_back(std::move(tile));
  return TileCount() - 1;
}

// Layers go even when the tiles stay. Keeping the tiles keeps their indices, so a merging Open can
// reuse them.
void TMap::Clear(bool keepTiles) {
  data_.clear();
  entities_.clear();
  layers_.clear();
  if (!keepTiles) tiles_.clear();
}

// Returns false so that a caller can log and leave in one statement.
bool TMap::Fail(const std::string& message) {
  LogError(message);
  return false;
}

bool TMap::OpenFile(const std::string& fileName, bool mergeTiles) {
  TIniData ini(fileName);
  return Open(ini, fileName, mergeTiles);
}

bool TMap::Open(TIniData& ini, const std::string& fileName, bool mergeTiles) {
  Clear(mergeTiles);
  const std::string file = UtilQuoted(fileName);
  // The steps sit in a lambda so that every early return passes through the one cleanup below.
  auto read = [&]() -> bool {
    if (ini.SectionCount() == 0) return Fail("TMap.Open - Unable to open map file " + file + ".");

    // Tiles: number n of the file names tile index tileOf[n - 1].
    std::vector<int32_t> tileOf;
    // With merging, file numbers and indices can differ: if the file's tile 1 equals tile 7
    // already in the list, tileOf[0] is 7. Two file numbers may also share one index.
    for (int32_t n = 1;; ++n) {
      const std::string text = ini.ReadString(kTilesSection, std::to_string(n), kAbsent);
      if (text == kAbsent) break;
      const size_t comma = text.find(',');
      const std::string texture = text.substr(0, comma);
      const std::string properties = comma == std::string::npos ? std::string() : text.substr(comma + 1);
      const int32_t index = TileAdd(texture, properties, mergeTiles);
      if (index < 0)
        return Fail("TMap.Open - Unable to add tile based on texture " + UtilQuoted(texture) + " from section " +
                    UtilQuoted(kTilesSection) + " of " + file + ".");
      tileOf.push_back(index);
    }
    if (tileOf.empty())
      return Fail("TMap.Open - Map file " + file + " contains no tile definitions.  Tile definitions required.");

    // Layers.
    for (int32_t m = 1;; ++m) {
      const std::string section = kLayerPrefix + std::to_string(m);
      const std::string name = ini.ReadString(section, kNameKey, "");
      if (name.empty()) break;
      mapLayer layer;
      layer.name = name;
      for (int32_t r = 1;; ++r) {
        // A row that is present but blank differs from an absent one, hence kAbsent as the
        // default. The end mark must match DONE in exactly this case.
        const std::string text = ini.ReadString(section, kRowPrefix + std::to_string(r), kAbsent);
        if (text == kAbsent || text == kRowEnd) break;
        utilArrayString fields;
        UtilCSVSplit(text, fields);
        mapRow row;
        for (const std::string& field : fields.strings) {
          int32_t number = 0;
          // With tileOf {4, 0}, the row "1, ,2" is stored as 4, -1, 0. A number outside 1 to the
          // count of tiles read fails the whole load.
          if (UtilTrim(field).empty()) {
            row.push_back(-1);
          } else if (wholeNumber(field, number) && number >= 1 && number <= static_cast<int32_t>(tileOf.size())) {
            row.push_back(tileOf[static_cast<size_t>(number - 1)]);
          } else {
            return Fail("TMap.Open - Invalid tile index " + UtilQuoted(field) + " in section " + section + " of " +
                        file + ".");
          }
        }
        // Rows may differ in length after loading; the column count is that of the longest.
        layer.columnCount = std::max(layer.columnCount, static_cast<int32_t>(row.size()));
        layer.rows.push_back(std::move(row));
      }
      layer.rowCount = static_cast<int32_t>(layer.rows.size());
      layers_.push_back(std::move(layer));
    }
    if (layers_.empty())
      return Fail("TMap.Open - Map file " + file + " contains no map layers.  Minimally " +
                  UtilQuoted(std::string(kLayerPrefix) + "1") + " is required with a name.");

    // Entities.
    for (int32_t n = 1;; ++n) {
      const std::string section = kEntityPrefix + std::to_string(n);
      // The section only has to exist. One without a position leaves the entity at 0,0, and one
      // without a type leaves the type empty.
      if (ini.SectionFind(section) < 0) break;
      mapEntity entity;
      for (int32_t k = 0;; ++k) {
        const std::string key = UtilUpperCase(ini.KeyNameAt(section, k));
        if (key.empty()) break;
        const std::string value = ini.ValueAt(section, k, "");
        if (key == UtilUpperCase(kPositionKey)) {
          utilArrayString pieces;
          // Empty pieces are dropped, so "3,,4" still reads as 3 and 4.
          for (const std::string& piece : UtilStringSplit(value, ',').strings)
            if (!piece.empty()) pieces.strings.push_back(piece);
          int32_t x = 0, y = 0;
          if (pieces.strings.size() != 2 || !wholeNumber(pieces.strings[0], x) || !wholeNumber(pieces.strings[1], y))
            return Fail("TMap.Open - Invalid position " + UtilQuoted(value) + " defined for entity in " + file + ".");
          // Positions in the file start at 1, so 0 is already refused. The subtraction is done in
          // 64 bits because the lowest 32-bit value minus 1 would overflow.
          if (int64_t(x) - 1 < 0)
            return Fail("TMap.Open - Invalid X position " + UtilQuoted(pieces.strings[0]) + " defined for entity in " +
                        file + ".  Map position cannot be negative.");
          if (int64_t(y) - 1 < 0)
            return Fail("TMap.Open - Invalid Y position " + UtilQuoted(pieces.strings[1]) + " defined for entity in " +
                        file + ".  Map position cannot be negative.");
          entity.x = x - 1;
          entity.y = y - 1;
        } else if (key == UtilUpperCase(kTypeKey)) {
          entity.type = UtilUpperCase(value);
        } else {
          valueSet(entity.values, key, value);
        }
      }
      entities_.push_back(std::move(entity));
    }

    // Every other section, kept as data.
    for (int32_t i = 0; i < ini.SectionCount(); ++i) {
      const std::string name = UtilUpperCase(ini.SectionName(i));
      if (name.empty()) break;
      bool own = false;
      for (const char* mark : kOwnSectionMarks) own = own || name.find(mark) != std::string::npos;
      if (own) continue;
      mapData data;
      data.name = name;
      // The spelling used in the file serves for the lookups, while the stored name is in upper
      // case.
      const std::string section = ini.SectionName(i);
      for (int32_t k = 0;; ++k) {
        const std::string key = ini.KeyNameAt(section, k);
        if (key.empty()) break;
        valueSet(data.values, UtilUpperCase(key), ini.ValueAt(section, k, ""));
      }
      data_.push_back(std::move(data));
    }
    return true;
  };
  if (read()) return true;
  // Drops whatever was read before the fault. When merging, tiles added before the fault stay in
  // the list.
  Clear(mergeTiles);
  return false;
}

bool TMap::Save(const std::string& fileName) {
  TIniData ini(fileName);
  // Starts from an empty document, so nothing it may already hold under that file name mixes with
  // the map.
  ini.Clear();

  // Rectangular layers: the most rows and the longest row of all layers.
  int32_t rows = 0, columns = 0;
  for (const mapLayer& layer : layers_) {
    rows = std::max(rows, static_cast<int32_t>(layer.rows.size()));
    for (const mapRow& row : layer.rows) columns = std::max(columns, static_cast<int32_t>(row.size()));
  }
  // This changes the map in memory too: layers of 2 by 3 and 4 by 1 cells both become 4 by 3,
  // padded with -1.
  for (mapLayer& layer : layers_) {
    layer.rows.resize(static_cast<size_t>(rows));
    for (mapRow& row : layer.rows) row.resize(static_cast<size_t>(columns), -1);
    layer.rowCount = rows;
    layer.columnCount = columns;
  }

  // Tile numbers by first use.
  std::vector<int32_t> number(tiles_.size(), 0);
  // Numbers start at 1, and 0 marks an unused tile. Cells 5, 2, 5 give tile 5 number 1 and tile 2
  // number 2. The numbers must have no gaps, because Open stops at the first one missing.
  int32_t next = 1;
  for (const mapLayer& layer : layers_)
    for (const mapRow& row : layer.rows)
      for (int32_t tile : row)
        if (tile >= 0 && tile < TileCount() && number[static_cast<size_t>(tile)] == 0)
          number[static_cast<size_t>(tile)] = next++;

  for (size_t i = 0; i < tiles_.size(); ++i)
    if (number[i] > 0) ini.WriteString(kTilesSection, std::to_string(number[i]), tiles_[i]->Text());
  for (size_t i = 0; i < layers_.size(); ++i) {
    const std::string section = kLayerPrefix + std::to_string(i + 1);
    ini.WriteString(section, kNameKey, layers_[i].name);
    for (size_t r = 0; r < layers_[i].rows.size(); ++r) {
      std::string text;
      for (size_t c = 0; c < layers_[i].rows[r].size(); ++c) {
        const int32_t tile = layers_[i].rows[r][c];
        if (c > 0) text += ",";
        // A cell in range was numbered above, so 0 is never written here. Others become a blank,
        // which Open reads as -1: cells 5, -1, 2 come out as "1, ,2".
        text += tile >= 0 && tile < TileCount() ? std::to_string(number[static_cast<size_t>(tile)]) : " ";
      }
      ini.WriteString(section, kRowPrefix + std::to_string(r + 1), text);
    }
  }
  for (size_t i = 0; i < entities_.size(); ++i) {
    const std::string section = kEntityPrefix + std::to_string(i + 1);
    const mapEntity& entity = entities_[i];
    ini.WriteString(section, kTypeKey, entity.type);
    // Undoes the shift made by Open: a stored 2,3 is written as 3,4.
    ini.WriteString(section, kPositionKey, std::to_string(entity.x + 1) + "," + std::to_string(entity.y + 1));
    for (const mapValue& value : entity.values) ini.WriteString(section, value.key, value.value);
  }
  for (const mapData& data : data_)
    for (const mapValue& value : data.values) ini.WriteString(data.name, value.key, value.value);
  return ini.Save();
}

// The map keeps ownership; the pointer is good only until the tile list is cleared.
const TMapTile* TMap::Tile(int32_t index) const {
  return index >= 0 && index < TileCount() ? tiles_[static_cast<size_t>(index)].get() : nullptr;
}

// Points into the layer list, so opening another map makes it invalid.
const mapLayer* TMap::Layer(int32_t index) const {
  return index >= 0 && index < LayerCount() ? &layers_[static_cast<size_t>(index)] : nullptr;
}

int32_t TMap::LayerRowCount(int32_t layer) const {
  const mapLayer* l = Layer(layer);
  return l ? l->rowCount : 0;
}

int32_t TMap::LayerColumnCount(int32_t layer) const {
  const mapLayer* l = Layer(layer);
  return l ? l->columnCount : 0;
}

int32_t TMap::CellGet(int32_t layer, int32_t row, int32_t column) const {
  const mapLayer* l = Layer(layer);
  // Checks the real row and its real length rather than the layer's counts, since a loaded row can
  // be shorter than columnCount.
  if (!l || row < 0 || row >= static_cast<int32_t>(l->rows.size())) return -1;
  const mapRow& cells = l->rows[static_cast<size_t>(row)];
  if (column < 0 || column >= static_cast<int32_t>(cells.size())) return -1;
  return cells[static_cast<size_t>(column)];
}

bool TMap::TileHasProperty(int32_t layer, int32_t row, int32_t column, const std::string& key) const {
  // An empty cell or a bad index gives -1, for which Tile returns null, so the answer is false.
  const TMapTile* tile = Tile(CellGet(layer, row, column));
  return tile && tile->HasProperty(key);
}

void TMap::EntityPositionGet(int32_t index, int32_t& x, int32_t& y) const {
  x = y = -1;
  if (index < 0 || index >= EntityCount()) return;
  x = entities_[static_cast<size_t>(index)].x;
  y = entities_[static_cast<size_t>(index)].y;
}

std::string TMap::EntityTypeGet(int32_t index) const {
  return index >= 0 && index < EntityCount() ? entities_[static_cast<size_t>(index)].type : std::string();
}

// Type and position are kept outside the value list, so asking for them here gives an empty
// string.
std::string TMap::EntityValueGet(int32_t index, const std::string& key) const {
  if (index < 0 || index >= EntityCount()) return "";
  const std::string wanted = UtilUpperCase(key);
  for (const mapValue& value : entities_[static_cast<size_t>(index)].values)
    if (value.key == wanted) return value.value;
  return "";
}
