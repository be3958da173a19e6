// fwkImagePE: the icons of executable files (".DLL", ".EXE").
//
// The file is read from disk as plain data (none of its code is loaded) and
// its resource directory walked: the PE headers give the sections and the
// resource directory's address; the directory has three levels (type, name,
// language) and the first language of each name is taken. Icon groups
// (type 14) come first, then lone icons (type 3), each level in stored order
// (names, then ids ascending). Every group is rebuilt as an icon file in
// memory, and every icon that no group covers as a one-entry icon file; each
// such file is read back through the icon reader as a memory file, and the
// records are gathered in the caller's list, the first filling its head.
//
// Every address and size taken from the file is checked, in 64 bits, against
// its section and the file before it is used; a walk deeper than three levels
// is refused, which also ends any cycle.
#include <algorithm>

#include "fwkDataFile.h"
#include "fwkImageFormat.h"
#include "fwkUtilities.h"
#include "platform.h"

using namespace imageFormat;

namespace {

constexpr uint32_t kTypeIcon = 3;
constexpr uint32_t kTypeIconGroup = 14;
constexpr uint32_t kSubdirectoryFlag = 0x80000000u;
constexpr int64_t kGroupHeaderSize = 6;
constexpr int64_t kGroupEntrySize = 14;
constexpr int64_t kIconEntrySize = 16;
constexpr int64_t kBitmapInfoSize = 40;

// One resource found in the file: its name as text (a numeric id in decimal
// digits) and its type.
struct libraryRes {
  std::string name;
  uint32_t type = 0;
};

// A resource's data as located in the file.
struct resourceData {
  uint32_t type = 0;
  bool named = false;
  std::string name;  // upper-cased text name
  uint32_t id = 0;
  int64_t offset = 0;
  int64_t size = 0;
};

struct section {
  int64_t address, virtualSize, rawOffset, rawSize;
};

// The resource list of one call; emptied at its end.
std::vector<libraryRes> resourceList;

class peImage {
 public:
  explicit peImage(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  // False when the bytes are not a PE file with readable headers.
  bool parse() {
    uint32_t peOffset;
    if (!u16At(0, magic_) || magic_ != 0x5A4D || !u32At(0x3C, peOffset)) return false;
    const int64_t pe = peOffset;
    uint32_t signature;
    uint16_t sectionCount, optionalSize, optionalMagic;
    if (!u32At(pe, signature) || signature != 0x00004550 || !u16At(pe + 6, sectionCount) ||
        !u16At(pe + 20, optionalSize))
      return false;
    const int64_t optional = pe + 24;
    if (!u16At(optional, optionalMagic)) return false;
    int64_t directoryCountAt = 0;
    if (optionalMagic == 0x10B) directoryCountAt = 92;        // 32-bit images
    else if (optionalMagic == 0x20B) directoryCountAt = 108;  // 64-bit images
    else return false;
    const int64_t sections = optional + optionalSize;
    for (int64_t i = 0; i < sectionCount; ++i) {
      uint32_t v[4];
      const int64_t at = sections + 40 * i;
      if (!u32At(at + 8, v[0]) || !u32At(at + 12, v[1]) || !u32At(at + 16, v[2]) ||
          !u32At(at + 20, v[3]))
        return false;
      sections_.push_back({v[1], v[0], v[3], v[2]});
    }
    uint32_t directoryCount = 0, resourceRva = 0, resourceSize = 0;
    // A file without a resource directory is a valid file without icons.
    if (directoryCountAt + 4 > optionalSize || !u32At(optional + directoryCountAt, directoryCount) ||
        directoryCount < 3 || directoryCountAt + 4 + 3 * 8 > optionalSize)
      return true;
    const int64_t resourceEntry = optional + directoryCountAt + 4 + 2 * 8;
    if (!u32At(resourceEntry, resourceRva) || !u32At(resourceEntry + 4, resourceSize) ||
        resourceRva == 0)
      return true;
    const section* s = sectionOf(resourceRva);
    if (!s) return true;
    rootOffset_ = s->rawOffset + (resourceRva - s->address);
    rootEnd_ = std::min<int64_t>(s->rawOffset + s->rawSize, fileSize());
    return rootOffset_ < rootEnd_;
  }

  // Every resource of the icon and icon-group types, groups first.
  std::vector<resourceData> resources() {
    std::vector<resourceData> found;
    if (!rootOffset_) return found;
    for (uint32_t type : {kTypeIconGroup, kTypeIcon}) {
      for (const entry& typeEntry : entries(0)) {
        if (typeEntry.named || typeEntry.id != type || !typeEntry.subdirectory) continue;
        for (const entry& nameEntry : entries(typeEntry.target)) {
          if (!nameEntry.subdirectory) continue;
          std::vector<entry> languages = entries(nameEntry.target);
          // The third level holds data entries; a deeper directory is refused.
          if (languages.empty() || languages[0].subdirectory) continue;
          resourceData data;
          data.type = type;
          data.named = nameEntry.named;
          data.name = nameEntry.name;
          data.id = nameEntry.id;
          if (locateData(languages[0].target, data)) found.push_back(data);
        }
      }
    }
    return found;
  }

  const uint8_t* at(int64_t offset) const { return bytes_.data() + offset; }
  int64_t fileSize() const { return static_cast<int64_t>(bytes_.size()); }

 private:
  struct entry {
    bool named = false;
    std::string name;
    uint32_t id = 0;
    bool subdirectory = false;
    int64_t target = 0;  // offset from the directory root
  };

  bool inFile(int64_t offset, int64_t count) const {
    return offset >= 0 && count >= 0 && offset <= fileSize() - count;
  }
  bool u16At(int64_t offset, uint16_t& value) const {
    if (!inFile(offset, 2)) return false;
    value = le16(at(offset));
    return true;
  }
  bool u32At(int64_t offset, uint32_t& value) const {
    if (!inFile(offset, 4)) return false;
    value = le32(at(offset));
    return true;
  }
  // Inside the resource section, from the root on.
  bool inDirectory(int64_t relative, int64_t count) const {
    return relative >= 0 && count >= 0 && rootOffset_ + relative <= rootEnd_ - count;
  }
  const section* sectionOf(int64_t rva) const {
    for (const section& s : sections_) {
      const int64_t span = std::max(s.virtualSize, s.rawSize);
      if (rva >= s.address && rva < s.address + span) return &s;
    }
    return nullptr;
  }

  std::vector<entry> entries(int64_t directory) const {
    std::vector<entry> list;
    if (!inDirectory(directory, 16)) return list;
    const uint8_t* d = at(rootOffset_ + directory);
    const int64_t count = int64_t(le16(d + 12)) + le16(d + 14);
    if (!inDirectory(directory + 16, count * 8)) return list;
    for (int64_t i = 0; i < count; ++i) {
      const uint8_t* e = d + 16 + 8 * i;
      const uint32_t nameField = le32(e), dataField = le32(e + 4);
      entry item;
      item.subdirectory = (dataField & kSubdirectoryFlag) != 0;
      item.target = dataField & ~kSubdirectoryFlag;
      if (nameField & kSubdirectoryFlag) {
        const int64_t nameAt = nameField & ~kSubdirectoryFlag;
        if (!inDirectory(nameAt, 2)) continue;
        const int64_t length = le16(at(rootOffset_ + nameAt));
        if (!inDirectory(nameAt + 2, length * 2)) continue;
        item.named = true;
        for (int64_t c = 0; c < length; ++c) {
          uint16_t unit = le16(at(rootOffset_ + nameAt + 2 + 2 * c));
          item.name += unit < 0x100 ? static_cast<char>(unit) : '?';
        }
        item.name = UtilUpperCase(item.name);
      } else {
        item.id = nameField & 0xFFFF;
      }
      list.push_back(item);
    }
    return list;
  }

  bool locateData(int64_t dataEntry, resourceData& data) const {
    if (!inDirectory(dataEntry, 16)) return false;
    const uint8_t* e = at(rootOffset_ + dataEntry);
    const int64_t rva = le32(e), size = le32(e + 4);
    const section* s = sectionOf(rva);
    if (!s) return false;
    const int64_t offset = s->rawOffset + (rva - s->address);
    if (rva - s->address + size > s->rawSize || !inFile(offset, size)) return false;
    data.offset = offset;
    data.size = size;
    return true;
  }

  std::vector<uint8_t> bytes_;
  std::vector<section> sections_;
  uint16_t magic_ = 0;
  int64_t rootOffset_ = 0, rootEnd_ = 0;
};

// The resource's text name, or its numeric id in decimal digits.
std::string ImageResourceName(const resourceData& data) {
  return data.named ? data.name : std::to_string(data.id);
}

bool positiveNumber(const std::string& name, uint32_t& id) {
  int32_t value;
  if (!UtilIsPositiveInteger(name) || !UtilStringToInt32(name, value) || value < 1) return false;
  id = static_cast<uint32_t>(value);
  return true;
}

// Finds a resource by numeric id when its name is a positive number, else by
// its text name (names compare case-blind).
const resourceData* findResource(const std::vector<resourceData>& all, uint32_t type,
                                 const std::string& name) {
  uint32_t id;
  const bool byId = positiveNumber(name, id);
  const std::string upper = UtilUpperCase(name);
  for (const resourceData& data : all)
    if (data.type == type && (byId ? !data.named && data.id == id : data.named && data.name == upper))
      return &data;
  return nullptr;
}

const resourceData* findIconById(const std::vector<resourceData>& all, uint32_t id) {
  for (const resourceData& data : all)
    if (data.type == kTypeIcon && !data.named && data.id == id) return &data;
  return nullptr;
}

// Rebuilds an icon group as an icon file: the group's header, its entries
// with a 4-byte image offset in place of the icon id, then the icons.
std::vector<uint8_t> ImageExtractIconGroup(size_t position, const peImage& file,
                                           const std::vector<resourceData>& all) {
  std::vector<uint8_t> icon;
  const resourceData* group = findResource(all, kTypeIconGroup, resourceList[position].name);
  if (!group || group->size < kGroupHeaderSize) return icon;
  const uint8_t* g = file.at(group->offset);
  const int64_t count = le16(g + 4);
  if (group->size < kGroupHeaderSize + kGroupEntrySize * count) return icon;
  std::vector<const resourceData*> members;
  int64_t total = 0;
  for (int64_t i = 0; i < count; ++i) {
    const uint32_t id = le16(g + kGroupHeaderSize + kGroupEntrySize * i + 12);
    const resourceData* member = findIconById(all, id);
    members.push_back(member);
    total += member ? member->size : 0;
    // The icon is read as part of this group, not again on its own.
    const std::string idName = std::to_string(id);
    for (size_t k = resourceList.size(); k-- > position + 1;)
      if (resourceList[k].type == kTypeIcon && resourceList[k].name == idName)
        resourceList.erase(resourceList.begin() + static_cast<std::ptrdiff_t>(k));
  }
  // A group can only name icons the file holds; more bytes than the file has
  // means entries repeat one icon over and over.
  if (total > file.fileSize()) return icon;
  imageWriter out;
  out.bytes(g, kGroupHeaderSize);
  int64_t offset = kGroupHeaderSize + kIconEntrySize * count;
  for (int64_t i = 0; i < count; ++i) {
    out.bytes(g + kGroupHeaderSize + kGroupEntrySize * i, 12);
    out.u32(static_cast<uint32_t>(offset));
    offset += members[static_cast<size_t>(i)] ? members[static_cast<size_t>(i)]->size : 0;
  }
  for (const resourceData* member : members)
    if (member) out.bytes(file.at(member->offset), static_cast<size_t>(member->size));
  return out.data();
}

// A lone icon as a one-entry icon file; the entry is made from the bitmap
// header at the start of the resource.
std::vector<uint8_t> ImageExtractIcon(size_t position, const peImage& file,
                                      const std::vector<resourceData>& all) {
  const resourceData* icon = findResource(all, kTypeIcon, resourceList[position].name);
  if (!icon) return {};
  uint8_t info[kBitmapInfoSize] = {};
  std::copy_n(file.at(icon->offset), std::min<int64_t>(icon->size, kBitmapInfoSize), info);
  imageWriter out;
  out.u16(0);
  out.u16(1);
  out.u16(1);
  out.u8(info[4]);   // width, low byte
  out.u8(info[8]);   // height, low byte
  out.u8(info[32]);  // colours used, low byte
  out.u8(0);
  out.u16(le16(info + 12));
  out.u16(le16(info + 14));
  out.u32(static_cast<uint32_t>(icon->size));
  out.u32(kGroupHeaderSize + kIconEntrySize);
  out.bytes(file.at(icon->offset), static_cast<size_t>(icon->size));
  return out.data();
}

// Moves the records of a list read from one icon file into the caller's
// list; the first record of the whole call fills the caller's head.
void gatherRecords(imageData*& list, imageData*& found, bool& headFilled) {
  imageData* record = found;
  found = nullptr;
  while (record) {
    imageData* next = record->next;
    record->next = record->previous = nullptr;
    if (!record->loaded) {
      delete record;  // an entry that yields nothing adds nothing
    } else if (!headFilled) {
      imageData* head = list;
      head->name = std::move(record->name);
      head->folder = std::move(record->folder);
      head->loaded = record->loaded;
      head->error = record->error;
      head->width = record->width;
      head->height = record->height;
      head->sourceBits = record->sourceBits;
      head->entryIndex = record->entryIndex;
      head->pixels = std::move(record->pixels);
      std::copy(std::begin(record->palette), std::end(record->palette), head->palette);
      headFilled = true;
      delete record;
    } else {
      imageData* last = list;
      while (last->next) last = last->next;
      last->next = record;
      record->previous = last;
    }
    record = next;
  }
}

bool readWholeFile(const std::string& fileName, std::vector<uint8_t>& bytes) {
  rawFileId file = DataFileRawOpen(fileName);
  if (!file) return false;
  bytes.assign(static_cast<size_t>(std::max(DataFileRawGetSize(file), 0)), 0);
  bool ok = DataFileRawRead(file, bytes.data(), static_cast<int32_t>(bytes.size())) == 1;
  DataFileRawClose(file);
  return ok;
}

}  // namespace

void ImageOpenLibrary(const std::string& fileName, imageData*& list) {
  if (!list) ImageAdd(list);
  std::vector<uint8_t> bytes;
  if (!readWholeFile(fileName, bytes)) {
    ImageSetError(list);
    return;
  }
  peImage file(std::move(bytes));
  if (!file.parse()) {
    ImageSetError(list);
    return;
  }
  const std::vector<resourceData> all = file.resources();
  resourceList.clear();
  for (const resourceData& data : all) resourceList.push_back({ImageResourceName(data), data.type});

  bool headFilled = false;
  for (size_t position = 0; position < resourceList.size(); ++position) {
    std::vector<uint8_t> icon = resourceList[position].type == kTypeIconGroup
                                    ? ImageExtractIconGroup(position, file, all)
                                    : ImageExtractIcon(position, file, all);
    if (icon.empty()) continue;
    const std::string memoryName = "IconExtract" + std::to_string(position + 1) + "_" +
                                   std::to_string(PlatformTickCount()) + ".ico";
    DataFileMemoryAdd(memoryName, icon);
    imageData* found = nullptr;
    ImageOpen(memoryName, found);
    DataFileMemoryFree(memoryName);
    gatherRecords(list, found, headFilled);
    ImageFree(found);
  }
  resourceList.clear();
}
