// contentArchive: the ".kvp" archive writer of the content builder.
//
// An archive is "KVPAK", a 16-bit version (1.0, high byte 1), an entry count,
// the directory (per entry: a header size of 10, the data offset and size,
// the name length and the name, "\" between folders) and then the entries'
// bytes in directory order. Entries are stored uncompressed, sorted by their
// upper-cased names so that every build writes the same bytes.
#pragma once

#include <string>
#include <vector>

struct contentArchiveEntry {
  std::string name;  // the content name, "Bin\Common\Fonts\Hotspot.fot"
  std::string data;
};

// False when the archive would pass the 32-bit offsets of the format.
bool ContentArchiveBytes(std::vector<contentArchiveEntry> entries, std::string& bytes);
