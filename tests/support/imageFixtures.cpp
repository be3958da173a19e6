/*
 * Builds image and resource files byte by byte in memory: BMP, TGA, ICO, ANI, PCX and a small PE
 * file with a resource section. Pixels travel as rows of 32-bit values, top row first, which each
 * builder packs to its own depth and order. BMP and icon images share one row packer, and the icon
 * image bytes serve both icon files and the sizes in PE icon groups. Offsets and sizes are
 * computed before the parts are joined, so a change in one part's layout must be matched in those
 * sums.
 */
#include "imageFixtures.h"

#include <algorithm>
#include <map>

#include "testSupport.h"

namespace {

// Rounds up to a multiple of 4: 9 becomes 12, and 12 stays 12.
uint32_t pad4(uint32_t n) { return (n + 3) & ~3u; }

// PCX run-length coding: a byte with its two top bits set is a count in the low six bits, followed
// by the value. That limits a run to 63, and a single value from 192 up needs a count too: one
// 0xC5 becomes 0xC1 0xC5. Seventy bytes of 0x10 become 0xFF 0x10 0xC7 0x10.
std::string rleLine(const std::string& line) {
  std::string out;
  size_t i = 0;
  while (i < line.size()) {
    const uint8_t b = static_cast<uint8_t>(line[i]);
    size_t run = 1;
    while (i + run < line.size() && run < 63 && static_cast<uint8_t>(line[i + run]) == b) ++run;
    if (run > 1 || b >= 192) {
      out += static_cast<char>(0xC0 | run);
      out += static_cast<char>(b);
    } else {
      out += static_cast<char>(b);
    }
    i += run;
  }
  return out;
}

}  // namespace

// The factors differ per channel and axis, so swapped channels, rows or columns tend to show as
// wrong colours. Pixel (1, 0) without alpha is 0x0025050D.
FixtureRows FixtureColors(int32_t width, int32_t height, bool withAlpha) {
  FixtureRows rows{width, height, {}};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint32_t r = uint32_t(x * 37 + y * 11) & 0xFF, g = uint32_t(x * 5 + y * 71) & 0xFF,
               b = uint32_t(x * 13 ^ y * 29) & 0xFF;
      uint32_t a = withAlpha ? uint32_t(x * 17 + y * 3 + 1) & 0xFF : 0;
      rows.values.push_back((a << 24) | (r << 16) | (g << 8) | b);
    }
  return rows;
}

// Writes the rows bottom first, each padded to 4 bytes: 3 pixels of 24 bits take 9 bytes and are
// stored as 12. Up to 8 bits the values are palette indices; above that their low bytes are
// written as they are, so 16-bit values must come already packed.
std::string FixtureDibRows(const FixtureRows& rows, int32_t bits) {
  const uint32_t rowSize = pad4(uint32_t((int64_t(rows.width) * bits + 7) / 8));
  std::string out;
  for (int32_t y = rows.height - 1; y >= 0; --y) {
    std::string row(rowSize, '\0');
    for (int32_t x = 0; x < rows.width; ++x) {
      const uint32_t v = rows.values[size_t(y * rows.width + x)];
      if (bits <= 8) {
        const int64_t bit = int64_t(x) * bits;
        // The leftmost pixel takes the highest bits: at 4 bits, pixel 0 is shifted by 4 and pixel
        // 1 by 0. The mask keeps an index that is too large from spilling into its neighbour.
        row[size_t(bit / 8)] = static_cast<char>(static_cast<uint8_t>(row[size_t(bit / 8)]) |
                                                 ((v & ((1u << bits) - 1)) << (8 - bits - bit % 8)));
      } else {
        for (int32_t b = 0; b < bits / 8; ++b) row[size_t(x * (bits / 8) + b)] = static_cast<char>(v >> (8 * b));
      }
    }
    out += row;
  }
  return out;
}

std::string BmpBuild(const FixtureRows& rows, const BmpOptions& o) {
  ByteWriter palette;
  if (o.bits <= 8) {
    const size_t entries = o.colorsUsed ? o.colorsUsed : size_t(1) << o.bits;
    for (size_t i = 0; i < entries; ++i) palette.u32(i < o.palette.size() ? o.palette[i] : 0);
  }
  std::string masks;
  if (o.compression == 3) masks = ByteWriter().u32(o.masks[0]).u32(o.masks[1]).u32(o.masks[2]).data();
  const std::string pixels = FixtureDibRows(rows, o.bits);
  // The masks sit right after the first 40 bytes of the header (inside a
  // larger header, or between header and palette).
  std::string info = ByteWriter()
                         .u32(o.infoSize).i32(rows.width).i32(o.topDown ? -rows.height : rows.height)
                         .u16(1).u16(uint16_t(o.bits)).u32(o.compression).u32(uint32_t(pixels.size()))
                         .i32(2835).i32(2835).u32(o.colorsUsed).u32(0).data();
  info += masks;
  // Grows the header to its declared size but never cuts it, so with a 40-byte header and masks
  // the info part is 52 bytes and the pixel offset below moves along.
  if (info.size() < o.infoSize) info.resize(o.infoSize, '\0');
  const uint32_t offset = uint32_t(14 + info.size() + palette.size());
  ByteWriter out;
  out.bytes("BM").u32(uint32_t(offset + pixels.size())).u16(0).u16(0).u32(offset);
  return out.data() + info + palette.data() + pixels;
}

std::string TgaBuild(const FixtureRows& rows, const TgaOptions& o) {
  ByteWriter out;
  out.u8(uint8_t(o.id.size())).u8(o.mapType).u8(o.type).u16(0).u16(o.mapLength).u8(o.mapEntryBits)
      .u16(0).u16(0).u16(uint16_t(rows.width)).u16(uint16_t(rows.height)).u8(uint8_t(o.depth))
      .u8(o.descriptor);
  out.bytes(o.id);
  out.bytes(std::string(size_t(o.mapLength) * ((o.mapEntryBits + 7) / 8), '\0'));
  const bool topDown = (o.descriptor & 0x20) != 0;
  // Pixels are put in file order first, so the run-length coder sees one flat sequence and its
  // packets may cross row ends.
  std::vector<uint32_t> order;
  for (int32_t r = 0; r < rows.height; ++r) {
    const int32_t y = topDown ? r : rows.height - 1 - r;
    for (int32_t x = 0; x < rows.width; ++x) order.push_back(rows.values[size_t(y * rows.width + x)]);
  }
  const int32_t bytes = o.depth / 8;
  auto pixel = [&](uint32_t v) {
    // Bytes past the fourth are written as 0, since shifting a 32-bit value by 32 or more is
    // undefined.
    for (int32_t b = 0; b < bytes; ++b) out.u8(b < 4 ? uint8_t(v >> (8 * b)) : 0);
  };
  if (!o.rle) {
    for (uint32_t v : order) pixel(v);
    return out.data();
  }
  size_t i = 0;
  while (i < order.size()) {
    size_t run = 1;
    while (i + run < order.size() && run < 128 && order[i + run] == order[i]) ++run;
    if (run > 1) {
      // The top bit marks a run and the low seven bits hold the length less one: three equal
      // pixels give 0x82 and one pixel value.
      out.u8(uint8_t(0x80 | (run - 1)));
      pixel(order[i]);
      i += run;
      continue;
    }
    // A literal packet stops before two equal pixels, so that they start a run: A B B B becomes a
    // literal of A and a run of three B. It holds at most 128 pixels, again stored less one.
    size_t literal = 1;
    while (i + literal < order.size() && literal < 128 &&
           !(i + literal + 1 < order.size() && order[i + literal] == order[i + literal + 1]))
      ++literal;
    out.u8(uint8_t(literal - 1));
    for (size_t k = 0; k < literal; ++k) pixel(order[i + k]);
    i += literal;
  }
  return out.data();
}

// An icon's bitmap has no file header, and its height field is doubled because it covers the
// colour rows and the 1-bit mask rows after them. PNG data is passed through as it is. A mask that
// is not empty needs a value for each pixel.
std::string IconImageBytes(const IconEntry& e) {
  if (!e.png.empty()) return e.png;
  ByteWriter out;
  out.u32(40).i32(e.rows.width).i32(e.rows.height * 2).u16(1).u16(uint16_t(e.bits)).u32(0).u32(0)
      .i32(0).i32(0).u32(0).u32(0);
  if (e.bits <= 8)
    for (size_t i = 0; i < (size_t(1) << e.bits); ++i) out.u32(i < e.palette.size() ? e.palette[i] : 0);
  FixtureRows mask{e.rows.width, e.rows.height, {}};
  for (int32_t i = 0; i < e.rows.width * e.rows.height; ++i)
    mask.values.push_back(e.mask.empty() ? 0 : e.mask[size_t(i)]);
  return out.data() + FixtureDibRows(e.rows, e.bits) + FixtureDibRows(mask, 1);
}

std::string IcoBuild(const std::vector<IconEntry>& entries, uint16_t type) {
  ByteWriter out;
  out.u16(0).u16(type).u16(uint16_t(entries.size()));
  std::string images;
  // Image data starts after the 6-byte header and 16 bytes per entry: with two entries the first
  // image is at 38.
  uint32_t offset = uint32_t(6 + 16 * entries.size());
  for (const IconEntry& e : entries) {
    const std::string image = IconImageBytes(e);
    // Sizes have one byte each, so 256 is written as 0, which the format reads as 256.
    out.u8(uint8_t(e.rows.width)).u8(uint8_t(e.rows.height)).u8(0).u8(0).u16(1).u16(uint16_t(e.bits))
        .u32(uint32_t(image.size())).u32(offset);
    offset += uint32_t(image.size());
    images += image;
  }
  return out.data() + images;
}

std::string AniBuild(const std::vector<std::string>& iconFiles) {
  // The size field holds the length without the pad byte: 5 bytes of data are stored as size 5 and
  // take 6.
  auto chunk = [](const std::string& id, const std::string& data) {
    std::string c = ByteWriter().bytes(id).u32(uint32_t(data.size())).bytes(data).data();
    if (data.size() % 2) c += '\0';
    return c;
  };
  const std::string anih = ByteWriter().u32(36).u32(uint32_t(iconFiles.size())).u32(uint32_t(iconFiles.size()))
                               .u32(0).u32(0).u32(0).u32(1).u32(10).u32(1).data();
  std::string frames = "fram";
  for (const std::string& icon : iconFiles) frames += chunk("icon", icon);
  // An odd-sized name chunk checks the padding rule.
  const std::string info = chunk("LIST", "INFO" + chunk("INAM", "Walk"  + std::string(1, '\0') + "x"));
  const std::string body = "ACON" + chunk("anih", anih) + info + chunk("LIST", frames);
  return ByteWriter().bytes("RIFF").u32(uint32_t(body.size())).bytes(body).data();
}

std::string PcxBuild(int32_t width, int32_t height, const PcxOptions& o,
                     const std::vector<std::string>& lines) {
  // By default the line length is rounded up to an even number: 5 pixels of 8 bits give 6. It goes
  // into the header only; the lines are encoded as passed, so the caller supplies any padding.
  const uint16_t bytesPerLine =
      o.bytesPerLine ? o.bytesPerLine : uint16_t(((width * o.bits + 7) / 8 + 1) & ~1);
  ByteWriter out;
  out.u8(10).u8(o.version).u8(1).u8(o.bits).u16(uint16_t(o.xmin)).u16(uint16_t(o.ymin))
      .u16(uint16_t(o.xmin + width - 1)).u16(uint16_t(o.ymin + height - 1)).u16(72).u16(72);
  out.bytes(std::string(48, '\0')).u8(0).u8(o.planes).u16(bytesPerLine).u16(1);
  out.bytes(std::string(128 - out.size(), '\0'));
  // Each line is encoded on its own, so no run crosses a line end.
  for (const std::string& line : lines) out.bytes(rleLine(line));
  if (o.bits == 8 && o.planes == 1 && o.paletteMarker) {
    out.u8(12);
    for (int i = 0; i < 256; ++i) {
      const uint32_t c = size_t(i) < o.palette.size() ? o.palette[size_t(i)] : 0;
      out.u8(uint8_t(c >> 16)).u8(uint8_t(c >> 8)).u8(uint8_t(c));
    }
  }
  return out.data();
}

// Like the icon file's directory, but each entry ends with a 16-bit resource id in place of the
// file offset. There must be an id for each entry.
std::string PeIconGroup(const std::vector<IconEntry>& entries, const std::vector<uint16_t>& ids) {
  ByteWriter out;
  out.u16(0).u16(1).u16(uint16_t(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const IconEntry& e = entries[i];
    out.u8(uint8_t(e.rows.width)).u8(uint8_t(e.rows.height)).u8(0).u8(0).u16(1).u16(uint16_t(e.bits))
        .u32(uint32_t(IconImageBytes(e).size())).u16(ids[i]);
  }
  return out.data();
}

// Lays out the section as directories, data entries, name strings and data, in that order. The
// sizes are added up first, because the directories written first hold offsets of what comes
// later. The loops below must visit the resources in the same order, or these offsets and the
// parts would no longer match.
std::string PeBuild(const std::vector<PeResource>& resources) {
  // Types by id; names within a type: text names sorted first, then ids.
  std::map<uint32_t, std::vector<const PeResource*>> types;
  for (const PeResource& r : resources) types[r.type].push_back(&r);
  for (auto& [type, list] : types)
    std::sort(list.begin(), list.end(), [](const PeResource* a, const PeResource* b) {
      if (a->name.empty() != b->name.empty()) return !a->name.empty();
      return a->name.empty() ? a->id < b->id : a->name < b->name;
    });
  // The root takes 16 bytes plus 8 per type; each type takes 16 plus 8 per resource, and each
  // resource has a language directory of 24. One resource with an id gives 24 + 24 + 24 = 72.
  uint32_t directories = 16 + 8 * uint32_t(types.size());
  for (auto& [type, list] : types) directories += 16 + 8 * uint32_t(list.size()) + 24 * uint32_t(list.size());
  const uint32_t dataEntries = directories;
  uint32_t strings = dataEntries + 16 * uint32_t(resources.size());
  uint32_t stringsSize = 0;
  for (const PeResource& r : resources)
    if (!r.name.empty()) stringsSize += 2 + 2 * uint32_t(r.name.size());
  uint32_t data = pad4(strings + stringsSize);
  const uint32_t sectionRva = 0x1000;

  ByteWriter dir, entries, names, blobs;
  dir.u32(0).u32(0).u16(0).u16(0).u16(0).u16(uint16_t(types.size()));
  // Type directories follow the root, then name directories, then languages.
  uint32_t next = 16 + 8 * uint32_t(types.size());
  std::vector<uint32_t> typeAt;
  for (auto& [type, list] : types) {
    // The top bit marks the offset of a further directory, counted from the start of the section.
    dir.u32(type).u32(0x80000000u | next);
    typeAt.push_back(next);
    next += 16 + 8 * uint32_t(list.size());
  }
  uint32_t entryIndex = 0, stringAt = strings, dataAt = data;
  std::vector<std::string> languageDirs;
  for (auto& [type, list] : types) {
    uint16_t named = 0;
    for (const PeResource* r : list) named += !r->name.empty();
    dir.u32(0).u32(0).u16(0).u16(0).u16(named).u16(uint16_t(list.size() - named));
    for (const PeResource* r : list) {
      uint32_t nameField = r->id;
      if (!r->name.empty()) {
        // Here the top bit says that the field is the offset of a name, not an id. Names are
        // stored as a 16-bit length and 16-bit characters, without a terminator.
        nameField = 0x80000000u | stringAt;
        names.u16(uint16_t(r->name.size()));
        for (char c : r->name) names.u16(uint8_t(c));
        stringAt += 2 + 2 * uint32_t(r->name.size());
      }
      dir.u32(nameField).u32(0x80000000u | next);
      next += 24;
      languageDirs.push_back(ByteWriter().u32(0).u32(0).u16(0).u16(0).u16(0).u16(1).u32(0x409)
                                 .u32(dataEntries + 16 * entryIndex).data());
      // Unlike the directory offsets, the data address is relative to the loaded image, so the
      // section's address is added. The size is the real one, without the padding added below.
      entries.u32(sectionRva + dataAt).u32(uint32_t(r->data.size())).u32(0).u32(0);
      std::string blob = r->data;
      blob.resize(pad4(uint32_t(blob.size())), '\0');
      blobs.bytes(blob);
      dataAt += uint32_t(blob.size());
      ++entryIndex;
    }
  }
  for (const std::string& l : languageDirs) dir.bytes(l);
  std::string section = dir.data() + entries.data() + names.data();
  // Fills the gap after the names so that the data begins at the aligned offset already written
  // into the data entries.
  section.resize(data, '\0');
  section += blobs.data();

  ByteWriter pe;
  pe.bytes("MZ").bytes(std::string(0x3A, '\0')).u32(0x40);
  pe.bytes(std::string("PE\0\0", 4)).u16(0x14C).u16(1).u32(0).u32(0).u32(0).u16(224).u16(0x2102);
  ByteWriter optional;
  // 2 + 90 + 4 bytes and 16 directory entries of 8 make the 224 bytes declared above; entry 2 is
  // the resource table.
  optional.u16(0x10B).bytes(std::string(90, '\0')).u32(16);
  for (int i = 0; i < 16; ++i) {
    if (i == 2) optional.u32(sectionRva).u32(uint32_t(section.size()));
    else optional.u32(0).u32(0);
  }
  pe.bytes(optional.data());
  // The section's size in the file is rounded up to 0x200: 0x210 becomes 0x400. The headers are
  // filled up to 0x200 as well, where the section header says the data starts.
  const uint32_t rawSize = (uint32_t(section.size()) + 0x1FF) & ~0x1FFu;
  pe.bytes(std::string(".rsrc\0\0\0", 8)).u32(uint32_t(section.size())).u32(sectionRva).u32(rawSize)
      .u32(0x200).u32(0).u32(0).u16(0).u16(0).u32(0x40000040);
  std::string file = pe.data();
  file.resize(0x200, '\0');
  section.resize(rawSize, '\0');
  return file + section;
}
