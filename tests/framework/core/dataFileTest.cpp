/*
 * Checks which source a file name is resolved to (patch folder, memory file, archive or loose
 * file), what the opened handle then delivers, and how raw files opened by full path are read and
 * written. A test writes its files and archives into the folder, calls start(), then opens names
 * and compares bytes, positions and end-of-file answers. Archives and start-up parameters are put
 * in place before start(), memory files added after it. Archives come from KvpBuild when well
 * formed and from ByteWriter, field by field, when a header must be odd or false.
 */
#include <gtest/gtest.h>

#include "fwkDataFile.h"
#include "fwkLog.h"
#include "platform.h"
#include "testSupport.h"

namespace {

utilArrayByte bytesOf(const std::string& text) { return utilArrayByte(text.begin(), text.end()); }

// Opens a name and reads it whole; "<none>" when it does not open.
std::string readAll(const std::string& name) {
  dataFileId id = DataFileOpen(name);
  if (!id) return "<none>";
  std::string text(static_cast<size_t>(DataFileGetSize(id)), '\0');
  text.resize(static_cast<size_t>(DataFileRead(id, text.data(), static_cast<int32_t>(text.size()))));
  DataFileClose(id);
  return text;
}

// The core is started by the test itself, not in SetUp, because the files to be found have to be
// written first. TearDown stops it while the folder member still exists.
class DataFileTest : public testing::Test {
 protected:
  void start() { CoreStart(); }
  void TearDown() override { CoreStop(); }
  TestFolder folder;
};

// Which source wins for a table of names: patches over memory files over
// archives over loose files, archives by sorted name, names case-blind.
TEST_F(DataFileTest, SourcesWinInOrder) {
  // The highest patch number wins, and a file that only one patch holds is found there. The
  // folders with five digits and with number zero are not searched, so short.txt and zero.txt stay
  // unfound.
  folder.write("game/Patch000001/Bin/patched.txt", "patch 1");
  folder.write("game/Patch000002/Bin/patched.txt", "patch 2");
  folder.write("game/Patch000002/Bin/only2.txt", "only in patch 2");
  folder.write("game/Patch00001/Bin/short.txt", "not a patch");
  folder.write("game/Patch000000/Bin/zero.txt", "not a patch");
  folder.write("game/Bin/patched.txt", "loose");
  folder.write("game/Bin/Loose.TXT", "loose mixed case");
  folder.write("game/BIN/Rooms/Hall/Background/Walk Area.mat", "walk");
  folder.write("game/Bin/x.txt", "loose x");
  folder.write("game/b.kvp", KvpBuild({{"Bin\\x.txt", "from b"}, {"Bin\\b-only.txt", "b only"}}));
  // a.KVP comes before b.kvp, so its x.txt wins; of its own two entries for that name the first
  // wins. A patch folder inside an archive counts as a patch, so arc.txt resolves to "patch 3"
  // although the plain entry is in the same archive.
  folder.write("game/a.KVP", KvpBuild({{"BIN\\X.TXT", "from a"}, {"PATCH000003\\Bin\\arc.txt", "patch 3"},
                                      {"Bin\\arc.txt", "archive"}, {"Bin\\x.txt", "second in a"}}));
  start();
  DataFileMemoryAdd("Bin\\memory.txt", bytesOf("memory"));
  DataFileMemoryAdd("Bin\\x.txt", bytesOf("memory x"));
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"Bin\\patched.txt", "patch 2"},
      {"Bin\\only2.txt", "only in patch 2"},
      {"Bin\\short.txt", "<none>"},
      {"Bin\\zero.txt", "<none>"},
      {"Bin\\arc.txt", "patch 3"},
      {"Bin\\x.txt", "memory x"},
      {"bin\\X.TXT", "from a"},  // memory files match exactly; archives case-blind
      {"Bin\\b-only.txt", "b only"},
      {"Bin\\loose.txt", "loose mixed case"},
      {"bin\\rooms\\hall\\background\\walk area.MAT", "walk"},
      {"Bin/Loose.TXT", "loose mixed case"},
      {"Bin\\memory.txt", "memory"},
      {"Bin\\missing.txt", "<none>"},
  };
  for (const Case& c : cases) EXPECT_EQ(readAll(c.name), c.expected) << c.name;
  EXPECT_TRUE(DataFileExists("Bin\\x.txt"));
  EXPECT_FALSE(DataFileExists("Bin\\memory.txt"));  // memory files are not consulted
  EXPECT_TRUE(DataFileExists("Bin\\arc.txt"));
  EXPECT_EQ(readAll(folder.game() + "Bin\\patched.txt"), "loose");  // absolute names bypass the folder
}

// A drive letter, a double leading backslash or a slash with something after it makes a name
// absolute. A single leading backslash or a lone "/" does not.
TEST_F(DataFileTest, AbsoluteNames) {
  start();
  struct Case {
    const char* name;
    bool absolute;
  } cases[] = {{"C:\\x.bmp", true}, {"\\\\server\\x.bmp", true}, {"//x", true}, {"/home/x", true},
               {"x", false},        {"\\x", false},              {"Bin\\x", false}, {"/", false}};
  for (const Case& c : cases) EXPECT_EQ(DataFileIsAbsolutePath(c.name), c.absolute) << c.name;
}

TEST_F(DataFileTest, ReadingAnArchiveEntryStopsAtItsEnd) {
  folder.write("game/data.kvp", KvpBuild({{"one", "0123456789"}, {"two", "abcdefghij"}}));
  start();
  dataFileId id = DataFileOpen("ONE");
  ASSERT_NE(id, 0);
  EXPECT_EQ(DataFileSeek(id, 5), 1);
  char buffer[10];
  // The entry holds 10 bytes and 5 are left after the seek, so a request for 10 must give 5 and
  // not run on into the data of "two".
  EXPECT_EQ(DataFileRead(id, buffer, 10), 5);
  EXPECT_EQ(std::string(buffer, 5), "56789");
  EXPECT_TRUE(DataFileEOF(id));
  EXPECT_EQ(DataFileGetPosition(id), 10);
  EXPECT_EQ(DataFileSeek(id, -1), 0);  // negative positions fail, the handle stays
  EXPECT_EQ(DataFileGetPosition(id), 10);
  dataFileId second = DataFileOpen("two");  // two handles share the archive's file
  EXPECT_EQ(DataFileRead(second, buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  DataFileClose(id);
  // The second handle has to go on at its own position 3 after the first is closed: closing one
  // must neither close the shared file nor move the other.
  EXPECT_EQ(DataFileRead(second, buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "def");
  DataFileClose(second);
}

// LF is dropped wherever it stands, so "a\nb" is one line "ab". In "a\r\nb\r\n" the last LF is
// still unread after "b", so the file is not at its end and one more read gives the empty third
// line.
TEST_F(DataFileTest, LinesEndAtCarriageReturn) {
  start();
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b", ""}},
      {"a\nb", {"ab"}},
      {"a\rb", {"a", "b"}},
      {"", {""}},
  };
  // The counter gives each case and source a name of its own; otherwise a memory file would hide
  // the loose file of the same bytes.
  int n = 0;
  for (const Case& c : cases) {
    for (bool memory : {true, false}) {
      std::string name = "lines" + std::to_string(n++) + ".txt";
      if (memory) DataFileMemoryAdd(name, bytesOf(c.bytes));
      else folder.write("game/" + name, c.bytes);
      dataFileId id = DataFileOpen(name);
      ASSERT_NE(id, 0);
      std::vector<std::string> lines;
      // The line is read before the end is tested, so the empty file also yields its one empty
      // line.
      do lines.push_back(DataFileReadLine(id));
      while (!DataFileEOF(id));
      EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.bytes) << (memory ? " memory" : " disk");
      DataFileClose(id);
    }
  }
}

TEST_F(DataFileTest, ClosedAndUnknownHandlesGiveNeutralResults) {
  folder.write("game/f.txt", "abc");
  start();
  dataFileId id = DataFileOpen("f.txt");
  char c;
  EXPECT_TRUE(DataFileReadExact(id, &c, 0));
  DataFileClose(id);
  EXPECT_EQ(DataFileRead(id, &c, 1), 0);
  EXPECT_TRUE(DataFileEOF(id));
  EXPECT_EQ(DataFileGetPosition(id), -1);
  EXPECT_EQ(DataFileGetSize(id), 0);
  EXPECT_EQ(DataFileSeek(id, 0), 0);
  DataFileClose(id);  // ignored
  dataFileId again = DataFileOpen("f.txt");
  EXPECT_GT(again, id);  // ids are never reused
  DataFileClose(again);
}

TEST_F(DataFileTest, MemoryFilesKeepTheirBytesAndHandles) {
  start();
  DataFileMemoryAdd("a", bytesOf("first"));
  // Adding a name that is already there changes nothing: the first bytes stay. They are gone for
  // good after the one free below, where "a" no longer opens.
  DataFileMemoryAdd("a", bytesOf("second"));
  DataFileMemoryAdd("b", bytesOf("bee"));
  EXPECT_EQ(readAll("a"), "first");
  dataFileId onA = DataFileOpen("a");
  dataFileId onB = DataFileOpen("b");
  // Frees the file added before "b" while both are open. The handle on "b" must still find its own
  // bytes although the file ahead of it is gone.
  DataFileMemoryFree("a");
  EXPECT_TRUE(DataFileEOF(onA));  // closed with its memory file
  char buffer[3];
  EXPECT_EQ(DataFileRead(onB, buffer, 3), 3);  // still reads the right file
  EXPECT_EQ(std::string(buffer, 3), "bee");
  // A seek past the end succeeds, here to 100 in a 3-byte file, and the read after it gives 0
  // bytes. A negative position is refused.
  EXPECT_EQ(DataFileSeek(onB, 100), 1);
  EXPECT_EQ(DataFileRead(onB, buffer, 3), 0);
  EXPECT_EQ(DataFileSeek(onB, -3), 0);
  DataFileClose(onB);
  EXPECT_EQ(readAll("a"), "<none>");
}

TEST_F(DataFileTest, MemoryLoadReadsThroughPatches) {
  folder.write("game/Patch000004/Bin/p.txt", "patched");
  folder.write("game/Bin/empty.txt", "");
  start();
  EXPECT_TRUE(DataFileMemoryLoad("Bin\\p.txt"));
  // The file on disk is changed after loading so that the two sources differ: "patched" can only
  // come from memory. Freeing by the plain name, without the patch folder, brings the disk's text
  // back.
  folder.write("game/Patch000004/Bin/p.txt", "changed on disk");
  EXPECT_EQ(readAll("Bin\\p.txt"), "patched");  // served from memory under the resolved name
  DataFileMemoryFree("Bin\\p.txt");
  EXPECT_EQ(readAll("Bin\\p.txt"), "changed on disk");
  // An empty file loads successfully with no bytes; only a missing one answers false.
  EXPECT_TRUE(DataFileMemoryLoad("Bin\\empty.txt"));
  EXPECT_EQ(readAll("Bin\\empty.txt"), "");
  EXPECT_FALSE(DataFileMemoryLoad("Bin\\missing.txt"));
}

TEST_F(DataFileTest, LogLowNamesFilesReadFromDisk) {
  // Set before start() so that the parameter is there when the core comes up. The log line is
  // expected to carry the name as it was asked for, not as it is spelt on disk.
  PlatformTestSetParams({"-logLow"});
  folder.write("game/Bin/x.txt", "x");
  start();
  readAll("bin\\x.txt");
  std::string log = FileText(folder.dataFolder() + "results.log");
  EXPECT_NE(log.find("\r\nFile \"bin\\x.txt\" read from disk.\r\n"), std::string::npos) << log;
}

TEST_F(DataFileTest, LargeReadsMatchTheBytesOnDisk) {
  std::string data;
  // 31 is odd, so the bytes run through all 256 values, CR, LF and zero among them, before the
  // pattern repeats.
  for (int i = 0; i < 100000; ++i) data += static_cast<char>((i * 31) & 0xFF);
  folder.write("game/big.bin", data);
  // The 777 bytes of padding move the entry away from the start of the archive's data, so its
  // reads do not begin on a round offset.
  folder.write("game/big.kvp", KvpBuild({{"pad", std::string(777, 'p')}, {"big", data}}));
  start();
  for (const char* name : {"big.bin", "BIG"}) {
    dataFileId id = DataFileOpen(name);
    std::string out;
    char buffer[9000];
    // Mixed small and large reads exercise both the buffer and the direct path.
    for (int32_t count : {1, 3, 4096, 5000, 9000, 2, 8999}) {
      int32_t got = DataFileRead(id, buffer, count);
      out.append(buffer, static_cast<size_t>(got));
    }
    while (int32_t got = DataFileRead(id, buffer, sizeof buffer)) out.append(buffer, static_cast<size_t>(got));
    // The listed reads take 27101 bytes; the loop then takes eight of 9000 and one of 899, and the
    // next answer, 0, ends it.
    EXPECT_EQ(out, data) << name;
    EXPECT_TRUE(DataFileEOF(id));
    DataFileClose(id);
  }
}

// Archives that are damaged in every field: each contributes what it holds
// before the damage, nothing past the archive's end is trusted, and start-up
// ends quickly.
TEST_F(DataFileTest, DamagedArchives) {
  std::string good = KvpBuild({{"e1", "1"}, {"e2", "22"}, {"e3", "333"}, {"e4", "4444"}});
  // The archive's head is 5 + 2 + 4 = 11 bytes, and an entry is 11 bytes plus its 2-letter name,
  // so the fourth starts at 50. This sum is 54 and the cut falls at 60, inside that entry. The
  // data of e1 to e3 lay behind the cut, so they do not open either.
  size_t fourthEntry = 5 + 2 + 4 + 3 * (11 + 2) + 4;
  ByteWriter header14;
  // An entry's size byte counts the bytes between itself and the name: 10 for offset, length and
  // name length. With 14, the four extra bytes "ABCD" must be skipped to reach the name "hx". The
  // data is at 11 + 1 + 14 + 2 = 28.
  header14.bytes("KVPAK").u16(0x0100).i32(1).u8(14).u32(28).u32(2).u16(2).bytes("ABCD").bytes("hx").bytes("ok");
  ByteWriter hugeCount;
  // Claims INT32_MAX entries but holds one, so the reader has to stop at the end of the file, not
  // at the count, and still keep "h1", whose byte is at 24.
  hugeCount.bytes("KVPAK").u16(0x0100).i32(INT32_MAX).u8(10).u32(24).u32(1).u16(2).bytes("h1").bytes("z");
  ByteWriter pastEnd;
  // The sums are chosen to wrap in 32 bits: 50 + 0xFFFFFFF0 becomes 34 and 0xFFFFFFFF + 16 becomes
  // 15, both inside this 51-byte file. A check made in 32 bits would accept p1 and p2. p3, at 50
  // with length 1, is good and must survive them.
  pastEnd.bytes("KVPAK").u16(0x0100).i32(3).u8(10).u32(50).u32(0xFFFFFFF0u).u16(2).bytes("p1")
      .u8(10).u32(0xFFFFFFFFu).u32(16).u16(2).bytes("p2").u8(10).u32(50).u32(1).u16(2).bytes("p3").bytes("!");
  ByteWriter shortHeader;
  // "s1" points at offset 0, so it reads the "K" of the archive's own magic. The next entry's size
  // of 3 cannot hold the 10 bytes of fixed fields, and what came before it is kept.
  shortHeader.bytes("KVPAK").u16(0x0100).i32(2).u8(10).u32(0).u32(1).u16(2).bytes("s1").u8(3).bytes("junkjunk");
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<std::pair<std::string, std::string>> expected;  // name -> contents
  } cases[] = {
      {"lower-case magic", KvpBuild({{"m1", "m"}}, "kvpak"), {{"m1", "<none>"}}},
      {"version 2", KvpBuild({{"v1", "v"}}, "KVPAK", 0x0200), {{"v1", "<none>"}}},
      {"version 1 low byte free", KvpBuild({{"w1", "w"}}, "KVPAK", 0x01FF), {{"w1", "w"}}},
      {"cut in the fourth entry", good.substr(0, fourthEntry + 6),
       {{"e1", "<none>"}, {"e3", "<none>"}, {"e4", "<none>"}}},
      {"header size 14", header14.data(), {{"hx", "ok"}}},
      {"huge count", hugeCount.data(), {{"h1", "z"}}},
      {"entries past the end", pastEnd.data(), {{"p1", "<none>"}, {"p2", "<none>"}, {"p3", "!"}}},
      {"header size below 10", shortHeader.data(), {{"s1", "K"}}},
      {"empty file", "", {}},
      {"only the magic", "KVPAK", {}},
  };
  // The index becomes part of the file name, and the log check below expects DAMAGED6.KVP, which
  // is "entries past the end"; a case inserted before it changes that number. All archives are
  // loaded together, so entry names must differ between cases.
  for (size_t i = 0; i < std::size(cases); ++i)
    folder.write("game/damaged" + std::to_string(i) + ".kvp", cases[i].bytes);
  start();
  for (const Case& c : cases)
    for (const auto& [name, contents] : c.expected) EXPECT_EQ(readAll(name), contents) << c.label << ": " << name;
  std::string log = FileText(folder.dataFolder() + "results.log");
  EXPECT_NE(log.find("Error: DataFileArchiveReadDirectory - Entry \"p1\" of \"DAMAGED6.KVP\" lies past the end "
                     "of the archive.\r\n"),
            std::string::npos)
      << log;
}

TEST_F(DataFileTest, CutArchiveKeepsTheEntriesBeforeTheCut) {
  std::string good = KvpBuild({{"e1", "1"}, {"e2", "22"}, {"e3", "333"}, {"e4", "4444"}});
  size_t fourthEntry = 5 + 2 + 4 + 3 * (11 + 2);
  // The directory is cut inside the fourth entry; the data of the first three
  // is appended again behind it so that their offsets stay inside the file.
  std::string cut = good.substr(0, fourthEntry + 6) + std::string(good.size(), 'x');
  folder.write("game/cut.kvp", cut);
  start();
  // The filler is nothing but 'x', so only whether the entries open is checked, not what they
  // hold. The cut at 56 leaves six bytes of the fourth entry; the rest of its fields fall on
  // filler.
  EXPECT_NE(readAll("e1"), "<none>");
  EXPECT_NE(readAll("e3"), "<none>");
  EXPECT_EQ(readAll("e4"), "<none>");
}

TEST_F(DataFileTest, ManyArchiveEntriesOpenByName) {
  std::vector<KvpEntry> entries;
  for (int i = 0; i < 10000; ++i) entries.push_back({"Bin\\file" + std::to_string(i), std::to_string(i)});
  folder.write("game/many.kvp", KvpBuild(entries));
  start();
  EXPECT_EQ(readAll("bin\\FILE0"), "0");
  EXPECT_EQ(readAll("Bin\\file9999"), "9999");
  EXPECT_EQ(readAll("Bin\\file5000"), "5000");
  EXPECT_EQ(readAll("Bin\\file10000"), "<none>");
}

TEST_F(DataFileTest, LibrarySearch) {
  start();
  EXPECT_TRUE(DataFileFindSystem("opengl32.dll"));
  EXPECT_FALSE(DataFileFindSystem("missing32.dll"));
}

// --- raw files ---------------------------------------------------------------

TEST_F(DataFileTest, RawReadsThroughTheBuffer) {
  folder.write("six", "123456");
  folder.write("big", std::string(10000, 'b'));
  start();
  rawFileId six = DataFileRawOpen(folder.root() + "/six");
  char buffer[10] = {};
  // A raw read answers 1 or 0 for whole or not, where DataFileRead answers a count. Asked for 10
  // of 6 bytes it answers 0 but still delivers the six. A read of nothing succeeds even at the
  // end.
  EXPECT_EQ(DataFileRawRead(six, buffer, 10), 0);
  EXPECT_EQ(std::string(buffer, 6), "123456");
  EXPECT_TRUE(DataFileRawEOF(six));
  EXPECT_EQ(DataFileRawRead(six, buffer, 0), 1);
  DataFileRawClose(six);

  rawFileId big = DataFileRawOpen(folder.root() + "/big");
  EXPECT_EQ(DataFileRawRead(big, buffer, 4), 1);
  // The position counts the bytes handed out, 4, whatever the buffer has read ahead.
  EXPECT_EQ(DataFileRawGetPosition(big), 4);
  EXPECT_FALSE(DataFileRawEOF(big));
  EXPECT_EQ(DataFileRawGetSize(big), 10000);
  DataFileRawClose(big);

  EXPECT_EQ(DataFileRawOpen(folder.root() + "/missing"), 0);
  rawFileId next = DataFileRawOpen(folder.root() + "/six");
  // The new id is higher than that of a file already closed, so an old id cannot come to mean
  // another file.
  EXPECT_GT(next, big);
  DataFileRawClose(next);
  EXPECT_TRUE(DataFileRawEOF(next));
  EXPECT_EQ(DataFileRawRead(next, buffer, 1), 0);
  EXPECT_EQ(DataFileRawGetPosition(next), -1);
}

TEST_F(DataFileTest, RawWritesAndBackPatches) {
  // Longer than the 15 bytes written below, so any remainder of the old contents would show in the
  // final comparison.
  folder.write("out", "old contents that are longer");
  start();
  rawFileId out = DataFileRawCreate(folder.root() + "/out");
  ASSERT_NE(out, 0);
  EXPECT_EQ(DataFileRawWriteLine(out, ""), 1);
  int32_t at = DataFileRawGetPosition(out);
  // Writes a placeholder at offset 2, right after the empty line's CR and LF, to be filled in once
  // the string is written.
  EXPECT_TRUE(DataFileRawWriteI32(out, 0));
  EXPECT_TRUE(DataFileRawWriteString(out, "name"));
  EXPECT_EQ(DataFileRawSeek(out, at), 1);
  EXPECT_TRUE(DataFileRawWriteI32(out, 0x01020304));
  // Back to the end after the patch; without this the byte 9 would overwrite the string's length
  // at offset 6.
  EXPECT_EQ(DataFileRawSeek(out, DataFileRawGetSize(out)), 1);
  EXPECT_TRUE(DataFileRawWriteU8(out, 9));
  DataFileRawClose(out);
  // Numbers are stored low byte first and a string as a 32-bit length and its bytes: 2 + 4 + 4 + 4
  // + 1 = 15. The length is given because the text contains zero bytes.
  EXPECT_EQ(folder.read("out"), std::string("\r\n\x04\x03\x02\x01\x04\0\0\0name\x09", 15));

  rawFileId in = DataFileRawOpen(folder.root() + "/out");
  std::string text;
  int32_t value;
  char skip[2];
  DataFileRawRead(in, skip, 2);
  EXPECT_TRUE(DataFileRawReadI32(in, value));
  EXPECT_EQ(value, 0x01020304);
  EXPECT_TRUE(DataFileRawReadString(in, text));
  EXPECT_EQ(text, "name");
  EXPECT_EQ(DataFileRawSeek(in, 6), 1);
  EXPECT_TRUE(DataFileRawReadI32(in, value));
  // Reads the patched number as a string's length: 0x01020304 is far more than the 9 bytes that
  // follow it, so the read must fail.
  EXPECT_EQ(DataFileRawSeek(in, 2), 1);
  EXPECT_FALSE(DataFileRawReadString(in, text));  // 0x01020304 bytes are not there
  DataFileRawClose(in);
}

}  // namespace
