/*
 * Checks how INI text is parsed, looked up, changed and saved, first on single documents and then
 * through the process-wide settings functions. Each test gets its own folder tree, and the core
 * runs only between SetUp and TearDown. Parsing tests register a text as a memory file, load it by
 * name and flatten the result with Dump into one comparable string. Saving tests compare the exact
 * bytes on disk or load the file again. The settings tests share one override document inside the
 * process: while it is loaded, reads and writes go to it, otherwise they go to settings.ini.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "fwkDataFile.h"
#include "fwkIni.h"
#include "platformFakes.h"
#include "testSupport.h"

namespace {

// The folder is a member, so it exists before SetUp starts the core and is destroyed only after
// TearDown has stopped it.
class IniTest : public testing::Test {
 protected:
  // The parameters have to be in place before SetUp runs, because the core is started there. A
  // derived fixture passes its switches through this constructor.
  explicit IniTest(std::vector<std::string> params = {}) : folder(std::move(params)) {}
  void SetUp() override { CoreStart(); }
  void TearDown() override { CoreStop(); }

  // A document read from an inline text given to the data-file layer as a
  // memory file.
  static void AddText(const std::string& name, const std::string& text) {
    // The whole string is copied by length, so a byte-order mark or control characters reach the
    // parser unchanged. Several tests add the same name again in a loop and rely on the next load
    // seeing the newer text.
    DataFileMemoryAdd(name, utilArrayByte(text.begin(), text.end()));
  }

  TestFolder folder;
};

// "[name]k=v,k=v" per section, in order; keys read through the section's name.
std::string Dump(TIniData& doc) {
  // Sections are walked by index but keys are fetched by name, so two sections of the same name
  // cannot be told apart here. The duplicate-section test reads by index instead.
  std::string out;
  for (int32_t s = 0; s < doc.SectionCount(); ++s) {
    std::string name = doc.SectionName(s);
    out += "[" + name + "]";
    // KeyNameAt gives an empty name past the last key, which ends the loop. The parser drops lines
    // with nothing before the equals sign, so a parsed key cannot end it early.
    for (int32_t k = 0; !doc.KeyNameAt(name, k).empty(); ++k) {
      if (k > 0) out += ",";
      // The "?" shows up in the result only if a key is listed but its value cannot be fetched at
      // the same index.
      out += doc.KeyNameAt(name, k) + "=" + doc.ValueAt(name, k, "?");
    }
  }
  return out;
}

// --- reading ---------------------------------------------------------------

struct ParseCase {
  // Also becomes the test name, so it must stay unique once every character other than a letter or
  // digit has turned into an underscore.
  const char* what;
  std::string text;
  std::string expected;
};

// GoogleTest finds this through the namespace of ParseCase, so it must stay beside the struct.
// Without it a failing case would be printed as raw object bytes.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.what; }

class IniParse : public IniTest, public testing::WithParamInterface<ParseCase> {};

TEST_P(IniParse, ReadsTheDocument) {
  AddText("Bin\\parse.ini", GetParam().text);
  TIniData doc("Bin\\parse.ini");
  EXPECT_EQ(Dump(doc), GetParam().expected) << GetParam().what;
}

// Expected strings use the Dump format, where a key without an equals sign appears as "lonely=".
// Only the first equals sign splits a line, so "k=a=b" gives the value "a=b". With two bytes of a
// mark, the bracket is no longer first on its line, so no section starts and the following k=v is
// dropped too. A hex escape swallows every hex digit after it, so text placed right behind one
// must not begin with 0-9 or a-f in either case.
const ParseCase parseCases[] = {
    {"blanks around the brackets", "  [Video]  \r\nWidth=640\r\n", "[Video]Width=640"},
    {"text after the closing bracket", "[Audio] extra ] text\r\nk=v\r\n", "[Audio]k=v"},
    {"blanks inside the brackets", "[  Main Menu  ]\r\nk=v\r\n", "[Main Menu]k=v"},
    {"empty brackets start nothing", "[A]\r\n[]\r\n[   ]\r\nk=v\r\n", "[A]k=v"},
    {"no closing bracket", "[Open name  \r\nk=v\r\n", "[Open name]k=v"},
    {"a lone bracket starts nothing", "[A]\r\n[\r\nk=v\r\n", "[A]k=v"},
    {"blanks around key, equals and value", "[A]\r\n  key  =  some value  \r\n", "[A]key=some value"},
    {"tabs and control characters trimmed", "[A]\r\n\tkey=v\t\x01\r\n", "[A]key=v"},
    {"no equals sign", "[A]\r\nlonely\r\n", "[A]lonely="},
    {"line starting with equals", "[A]\r\n=value\r\n  = x\r\nk=v\r\n", "[A]k=v"},
    {"semicolon lines are keys", "[A]\r\n;note=x\r\n", "[A];note=x"},
    {"equals inside the value", "[A]\r\nk=a=b\r\n", "[A]k=a=b"},
    {"empty value", "[A]\r\nk=\r\n", "[A]k="},
    {"lines before the first section", "k=v\r\nother\r\n[A]\r\n", "[A]"},
    {"empty lines ignored", "\r\n\r\n[A]\r\n\r\nk=v\r\n\r\n", "[A]k=v"},
    {"lone CR ends a line", "[A]\rk=v\r", "[A]k=v"},
    {"LF alone ends a line", "[A]\nk=v\n", "[A]k=v"},
    {"no line end at the end", "[A]\r\nk=v", "[A]k=v"},
    {"sections in order", "[B]\r\nx=1\r\n[A]\r\ny=2\r\nz=3\r\n", "[B]x=1[A]y=2,z=3"},
    {"duplicate keys kept", "[A]\r\nk=1\r\nK=2\r\n", "[A]k=1,K=2"},
    {"empty file", "", ""},
    {"byte-order mark before the first section", "\xEF\xBB\xBF[Video]\r\nWidth=640\r\n", "[Video]Width=640"},
    {"byte-order mark alone", "\xEF\xBB\xBF", ""},
    {"two bytes of a mark are text", "\xEF\xBB[A]\r\nk=v\r\n", ""},
};

// Test names from the case descriptions: "no equals sign" -> "no_equals_sign".
std::string ParseCaseName(const testing::TestParamInfo<ParseCase>& info) {
  std::string name = info.param.what;
  // GoogleTest accepts only ASCII letters, digits and underscores in these names. The cast is
  // needed because isalnum is undefined for negative char values.
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// The prefix and the case name combine into names such as
// Lines/IniParse.ReadsTheDocument/empty_file, which can be used in a test filter.
INSTANTIATE_TEST_SUITE_P(Lines, IniParse, testing::ValuesIn(parseCases), ParseCaseName);

// One document with every kind of line, in each style of line ends: all read
// the same sections and keys, and a document read with LF alone is written
// back with CR LF.
TEST_F(IniTest, LineEndsOfEveryStyleReadTheSame) {
  const std::vector<std::string> lines = {"[Video]", "  Width = 1280 ", "Fullscreen=No", "", "[Controls]",
                                          "Configured=Yes", "lonely", "=ignored", "[Empty]", "", "[Audio]",
                                          "Show Speech Bubbles=Yes"};
  auto joined = [&](const std::vector<std::string>& ends) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + ends[i % ends.size()];
    return text;
  };
  const std::string expected =
      "[Video]Width=1280,Fullscreen=No[Controls]Configured=Yes,lonely=[Empty][Audio]Show Speech Bubbles=Yes";
  // The style without a final line end is the LF text with its last byte cut off, so the last key
  // is ended by the end of the data.
  struct Style {
    const char* what;
    std::string text;
  } styles[] = {
      {"CR LF", joined({"\r\n"})},
      {"LF", joined({"\n"})},
      {"CR", joined({"\r"})},
      {"mixed", joined({"\r\n", "\n", "\n", "\r"})},
      {"LF, none at the end", joined({"\n"}).substr(0, joined({"\n"}).size() - 1)},
      {"LF LF between lines", joined({"\n\n"})},
  };
  for (const Style& style : styles) {
    AddText("style.ini", style.text);
    TIniData doc("style.ini");
    EXPECT_EQ(Dump(doc), expected) << style.what;
    EXPECT_EQ(doc.ReadString("controls", "configured", ""), "Yes") << style.what;
  }
  std::string path = folder.dataFolder() + "settings.dat";
  // This is the same file as path, named relative to the test root. It exists on disk with LF
  // alone before the document is loaded.
  folder.write("user/Pallwick/settings.dat", "[Controls]\nConfigured=Yes\n\n[Audio]\nSpeech Bubble Speed=150\n");
  TIniData doc(path);
  doc.WriteString("Controls", "Mode", "2");
  ASSERT_TRUE(doc.Save());
  // The new key lands at the end of its own section, before the empty line. Empty lines are not
  // kept as content: Save puts one between sections itself.
  EXPECT_EQ(FileText(path), "[Controls]\r\nConfigured=Yes\r\nMode=2\r\n\r\n[Audio]\r\nSpeech Bubble Speed=150\r\n");
}

// A missing file is no error for the constructor. The name has to survive so that a later Save
// knows where to write.
TEST_F(IniTest, MissingFileGivesAnEmptyDocumentThatKeepsItsName) {
  TIniData doc("Bin\\missing.ini");
  EXPECT_EQ(doc.SectionCount(), 0);
  EXPECT_EQ(doc.FileName(), "Bin\\missing.ini");
  EXPECT_EQ(doc.ReadString("A", "k", "dflt"), "dflt");
}

TEST_F(IniTest, LoadsALooseFileWhateverItsCaseAndFreesTheMemoryFile) {
  folder.write("game/Bin/Shaders/Water.INI", "[Program]\r\nName=water\r\n");
  // The requested path differs from the file on disk in the case of both the folder and the file
  // name, and uses backslashes.
  TIniData doc("Bin\\shaders\\water.ini");
  EXPECT_EQ(doc.ReadString("program", "name", ""), "water");
  // The preload is gone again: a changed file is read anew.
  folder.write("game/Bin/Shaders/Water.INI", "[Program]\r\nName=lake\r\n");
  doc.Load("Bin\\shaders\\water.ini");
  EXPECT_EQ(doc.ReadString("Program", "Name", ""), "lake");
}

TEST_F(IniTest, LoadClearsTheDocument) {
  AddText("one.ini", "[One]\r\nk=1\r\n");
  AddText("two.ini", "[Two]\r\nk=2\r\n");
  TIniData doc("one.ini");
  // This lookup also makes the document remember section 0. If Load kept that memory, the search
  // for "One" further down would still answer 0 instead of -1.
  ASSERT_EQ(doc.SectionFind("One"), 0);
  doc.Load("two.ini");
  EXPECT_EQ(Dump(doc), "[Two]k=2");
  EXPECT_EQ(doc.SectionFind("One"), -1);
  // Clear removes the sections but leaves the file name of the last load.
  doc.Clear();
  EXPECT_EQ(doc.SectionCount(), 0);
  EXPECT_EQ(doc.FileName(), "two.ini");
}

// --- lookups ---------------------------------------------------------------

TEST_F(IniTest, LookupsTrimAndIgnoreCase) {
  AddText("look.ini", "[Display]\r\nWidth=1280\r\nMode=Window\r\n[Audio]\r\nVolume=80\r\n");
  TIniData doc("look.ini");
  // The empty section name and the empty key are ordinary misses that give the default. "Width"
  // asked for in Audio must not be found in Display.
  struct Case {
    std::string section, key, expected;
  } cases[] = {
      {"Display", "Width", "1280"},     {"DISPLAY", "width", "1280"}, {"  display ", "\tMODE ", "Window"},
      {"Audio", "Volume", "80"},        {"Audio", "Width", "none"},   {"Missing", "Width", "none"},
      {"", "Width", "none"},            {"Display", "", "none"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(doc.ReadString(c.section, c.key, "none"), c.expected) << c.section << "/" << c.key;
  EXPECT_EQ(doc.SectionFind("audio"), 1);
  EXPECT_EQ(doc.SectionFind("audio"), 1);  // the remembered section
  EXPECT_EQ(doc.SectionFind("display"), 0);
  EXPECT_EQ(doc.SectionFind("nothing"), -1);
  EXPECT_EQ(doc.SectionName(1), "Audio");
  // The two sections have indexes 0 and 1, so 2 and -1 lie just outside on either side. Positions
  // out of range give an empty name or the caller's default, for keys and values as well.
  EXPECT_EQ(doc.SectionName(2), "");
  EXPECT_EQ(doc.SectionName(-1), "");
  EXPECT_EQ(doc.KeyNameAt("display", 1), "Mode");
  EXPECT_EQ(doc.KeyNameAt("display", 2), "");
  EXPECT_EQ(doc.KeyNameAt("display", -1), "");
  EXPECT_EQ(doc.KeyNameAt("missing", 0), "");
  EXPECT_EQ(doc.ValueAt("display", 0, "d"), "1280");
  EXPECT_EQ(doc.ValueAt("display", 5, "d"), "d");
  EXPECT_EQ(doc.ValueAt("missing", 0, "d"), "d");
  EXPECT_EQ(doc.ReadStringAt(1, "volume", "d"), "80");
  EXPECT_EQ(doc.ReadStringAt(2, "volume", "d"), "d");
  EXPECT_EQ(doc.ReadStringAt(-1, "volume", "d"), "d");
}

TEST_F(IniTest, IntegersNeedAWholeNumberInThirtyTwoBits) {
  // The entire value must be a decimal number with at most a leading minus. Nothing is cut short
  // or clamped: "12a" does not give 12, and 2147483648, one above the largest value, gives the
  // default -1.
  struct Case {
    std::string value;
    int32_t expected;
  } cases[] = {
      {"42", 42},          {"-7", -7},       {"0", 0},           {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},            {"2147483648", -1}, {"-2147483649", -1},
      {"99999999999999999999", -1},          {"1.5", -1},        {"abc", -1},
      {"", -1},            {"-", -1},        {"12a", -1},        {"+5", -1},
  };
  for (const Case& c : cases) {
    AddText("int.ini", "[N]\r\nv=" + c.value + "\r\n");
    TIniData doc("int.ini");
    EXPECT_EQ(doc.ReadInteger("N", "v", -1), c.expected) << c.value;
    EXPECT_EQ(doc.ReadIntegerAt(0, "v", -1), c.expected) << c.value;
  }
  // Without any section, both the name and index 0 miss. The default 17 differs from 0 and -1, so
  // neither could pass for it by accident.
  TIniData empty;
  EXPECT_EQ(empty.ReadInteger("N", "v", 17), 17);
  EXPECT_EQ(empty.ReadIntegerAt(0, "v", 17), 17);
}

TEST_F(IniTest, DuplicateSectionsReadAndWriteTheFirst) {
  AddText("dup.ini", "[Keys]\r\na=first\r\n[keys]\r\na=second\r\nb=only second\r\n");
  TIniData doc("dup.ini");
  ASSERT_EQ(doc.SectionCount(), 2);
  EXPECT_EQ(doc.ReadString("KEYS", "a", ""), "first");
  // A lookup by name stops at the first matching section, even when the key exists only in a later
  // one. The second section is reached only by its index.
  EXPECT_EQ(doc.ReadString("Keys", "b", "absent"), "absent");
  EXPECT_EQ(doc.ReadStringAt(1, "b", ""), "only second");
  doc.WriteString("keys", "a", "changed");
  // Writing follows the same rule: "b" is appended to the first section although the second
  // already has one.
  doc.WriteString("keys", "b", "new");
  EXPECT_EQ(doc.ReadStringAt(0, "a", ""), "changed");
  EXPECT_EQ(doc.ReadStringAt(0, "b", ""), "new");
  EXPECT_EQ(doc.ReadStringAt(1, "a", ""), "second");
}

// --- writing ---------------------------------------------------------------

TEST_F(IniTest, WriteStringSetsOrAppends) {
  TIniData doc;
  doc.WriteString("Video", "Width", "640");
  // Matching ignores case, but stored names keep the spelling of the write that created them. The
  // section therefore stays "Video" while the new key stays "HEIGHT".
  doc.WriteString("video", "HEIGHT", "480");
  doc.WriteString("VIDEO", "width", "800");  // the first match gets the value
  doc.WriteString("Audio", "Volume", "5");
  EXPECT_EQ(Dump(doc), "[Video]Width=800,HEIGHT=480[Audio]Volume=5");
}

TEST_F(IniTest, WriteStringKeepsSectionAndKeyNamesUntrimmed) {
  TIniData doc;
  // The index gives back the stored name, blanks included, while lookups by name trim what they
  // are given.
  doc.WriteString(" Spaced ", "k", "1");
  EXPECT_EQ(doc.SectionName(0), " Spaced ");
  doc.WriteString("A", "key", "1");
  doc.WriteString("A", " key", "2");  // compared untrimmed: a second key
  EXPECT_EQ(doc.KeyNameAt("A", 1), " key");
  EXPECT_EQ(doc.ReadString("A", "key", ""), "1");  // lookups trim: the first wins
}

TEST_F(IniTest, WriteStringDropsLineEndsFromTheValue) {
  std::string path = folder.dataFolder() + "lines.ini";
  TIniData doc(path);
  // Were the line ends kept, the saved file would read back as k=one followed by the separate keys
  // "two", "three" and "four".
  doc.WriteString("A", "k", "one\r\ntwo\rthree\nfour");
  doc.WriteString("A", "next", "x");
  EXPECT_EQ(doc.ReadString("A", "k", ""), "onetwothreefour");
  ASSERT_TRUE(doc.Save());
  TIniData back(path);
  EXPECT_EQ(Dump(back), "[A]k=onetwothreefour,next=x");
}

TEST_F(IniTest, SaveWritesSectionsWithOneEmptyLineBetween) {
  std::string path = folder.dataFolder() + "out.ini";
  TIniData doc(path);
  doc.WriteString("First", "a", "1");
  doc.WriteString("First", "b", "two words");
  doc.WriteString("Second", "c", "");
  ASSERT_TRUE(doc.Save());
  // The separator stands only between sections, so nothing follows the last one. An empty value is
  // written as "c=" and survives the reload.
  EXPECT_EQ(FileText(path), "[First]\r\na=1\r\nb=two words\r\n\r\n[Second]\r\nc=\r\n");
  TIniData back(path);
  EXPECT_EQ(Dump(back), Dump(doc));
}

TEST_F(IniTest, SaveNeedsASectionAndACreatableFile) {
  std::string path = folder.dataFolder() + "empty.ini";
  TIniData doc(path);
  // A document without sections is refused before any file appears, even though its name could be
  // created.
  EXPECT_FALSE(doc.Save());
  EXPECT_FALSE(folder.exists("user/Pallwick/empty.ini"));
  TIniData nowhere(folder.root() + "/no such folder/x.ini");
  nowhere.WriteString("A", "k", "v");
  EXPECT_FALSE(nowhere.Save());
}

// A disk that fills after n bytes, for every n short of the whole document:
// the save fails, the old file is left as it was and no temporary remains.
// With room for every byte the file is replaced.
TEST_F(IniTest, AFullDiskKeepsTheOldFile) {
  std::string path = folder.dataFolder() + "settings.dat";
  TIniData doc(path);
  doc.WriteString("Video", "Mode", "window");
  doc.WriteString("Unlocked", "Rooms", "Hall,Attic");
  ASSERT_TRUE(doc.Save());
  const std::string previous = FileText(path);
  doc.WriteString("Video", "Mode", "full");
  doc.WriteString("Audio", "Music", "80");
  // Declared outside the loop because its final value, the first budget at which the save
  // succeeded, is checked afterwards.
  int64_t budget = 0;
  // The bound only stops the loop if no save ever succeeds. The final comparison with the reloaded
  // file would then fail.
  for (; budget < 1000; ++budget) {
    PlatformTestFailWritesAfter(budget);
    bool saved = doc.Save();
    // The limit is lifted before anything is checked, so that a failed assertion cannot leave it
    // active for later writes.
    PlatformTestFailWritesAfter(-1);
    if (saved) break;
    ASSERT_EQ(FileText(path), previous) << "after " << budget << " bytes";
    ASSERT_FALSE(folder.exists("user/Pallwick/settings.dat.tmp")) << "after " << budget << " bytes";
  }
  // The old text has 54 bytes and the new one 73, so success at 54 or fewer would mean that a
  // shortened file was accepted.
  EXPECT_GT(budget, static_cast<int64_t>(previous.size()));
  TIniData back(path);
  EXPECT_EQ(Dump(back), Dump(doc));
}

// A file that cannot be replaced (here a folder of that name) stays, and the
// failure is one line in the log and one on standard error.
TEST_F(IniTest, AFileThatCannotBeReplacedIsReported) {
  // Writing a file below settings.dat turns that name into a folder that is not empty, which the
  // finished temporary file cannot replace.
  folder.write("user/Pallwick/settings.dat/keep", "x");
  TIniData doc(folder.dataFolder() + "settings.dat");
  doc.WriteString("Video", "Mode", "full");
  // The capture surrounds just the Save call, so the text compared below comes from that call
  // alone.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(doc.Save());
  std::string stderrText = testing::internal::GetCapturedStderr();
  EXPECT_EQ(folder.read("user/Pallwick/settings.dat/keep"), "x");
  EXPECT_FALSE(folder.exists("user/Pallwick/settings.dat.tmp"));
  std::string log = folder.read("user/Pallwick/results.log");
  const std::string line = "Error: DataFileRawCommit - Unable to replace file \"" + folder.dataFolder() +
                           "settings.dat\"; the old file is kept.\r\n";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  // The inner search finds the first error and the outer one starts a character later, so npos
  // means there is no second.
  EXPECT_EQ(log.find("Error:", log.find("Error:") + 1), std::string::npos) << log;
  // Standard error gets the bare message with LF, without the "Error: " prefix and function name
  // that the log line carries.
  EXPECT_EQ(stderrText, "Unable to replace file \"" + folder.dataFolder() + "settings.dat\"; the old file is kept.\n");
}

// --- the settings store ----------------------------------------------------

TEST_F(IniTest, OverrideIsWrittenOnlyBySettingsSave) {
  std::string path = folder.dataFolder() + "settings.dat";
  IniSettingsLoad(path);  // no file yet: an empty document with the name
  EXPECT_EQ(IniReadString("Video", "Mode", "window"), "window");
  // With an override loaded, writes change only the document in memory. Neither settings.dat nor
  // settings.ini may exist until the save below.
  IniWriteString("Video", "Mode", "full");
  IniWriteInteger("Video", "Width", 1280);
  IniWriteBool("Video", "VSync", true);
  EXPECT_EQ(IniReadString("video", "mode", ""), "full");
  EXPECT_FALSE(folder.exists("user/Pallwick/settings.dat"));
  EXPECT_FALSE(folder.exists("user/Pallwick/settings.ini"));
  IniSettingsSave();
  // Booleans are stored as the words Yes and No, and integers as decimal text.
  EXPECT_EQ(FileText(path), "[Video]\r\nMode=full\r\nWidth=1280\r\nVSync=Yes\r\n");
  IniSettingsFree();
  EXPECT_EQ(IniReadString("Video", "Mode", "none"), "none");  // now the profile file
  // The per-user file is named by its full path and is read back.
  IniSettingsLoad(path);
  EXPECT_EQ(IniReadInteger("Video", "Width", 0), 1280);
  EXPECT_TRUE(IniReadBool("Video", "VSync", false));
  IniSettingsSave();  // an empty override changes nothing on disk
  IniSettingsFree();
  // No override is loaded any more, so this call merely has to return.
  IniSettingsSave();
}

TEST_F(IniTest, ProfileFileIsWrittenAtOnceInTheSettingsFolder) {
  // No override is loaded here, so each write reaches the file without a save call.
  IniWriteString("Audio", "Music", "70");
  IniWriteBool("Audio", "Muted", false);
  EXPECT_EQ(folder.read("user/Pallwick/settings.ini"), "[Audio]\r\nMusic=70\r\nMuted=No\r\n");
  EXPECT_EQ(IniReadInteger("Audio", "Music", 0), 70);
  EXPECT_FALSE(IniReadBool("audio", "muted", true));
  // Replaces the existing entry despite the different case, and shows that a negative number
  // survives the trip through text.
  IniWriteInteger("audio", "music", -3);
  EXPECT_EQ(IniReadInteger("Audio", "Music", 0), -3);
  EXPECT_FALSE(folder.exists("game/settings.ini"));
}

TEST_F(IniTest, ProfileFallsBackToTheExecutableFolderForReadsOnly) {
  folder.write("game/settings.ini", "[Audio]\r\nMusic=40\r\nSound=50\r\n");
  EXPECT_EQ(IniReadInteger("Audio", "Music", 0), 40);
  IniWriteInteger("Audio", "Music", 90);  // goes to the settings folder
  EXPECT_EQ(folder.read("game/settings.ini"), "[Audio]\r\nMusic=40\r\nSound=50\r\n");
  EXPECT_EQ(folder.read("user/Pallwick/settings.ini"), "[Audio]\r\nMusic=90\r\n");
  // Once the settings folder holds the file, it is the one read.
  EXPECT_EQ(IniReadInteger("Audio", "Music", 0), 90);
  // The fallback works for the whole file, not for single keys. The write created a file holding
  // Music alone, so Sound gives the default 0 and not the 50 from the executable folder.
  EXPECT_EQ(IniReadInteger("Audio", "Sound", 0), 0);
}

TEST_F(IniTest, BooleansReadOnlyYesAndNo) {
  // "1" appears with both defaults because one alone would prove nothing: getting false for false
  // and true for true shows that the default is returned and the value is not converted.
  struct Case {
    std::string value;
    bool defaultValue, expected;
  } cases[] = {
      {"Yes", false, true}, {"yes", false, true}, {"YES", false, true},  {"No", true, false},
      {"no", true, false},  {"1", false, false},  {"1", true, true},     {"true", false, false},
      {"0", true, true},    {"", true, true},     {"Y", false, false},
  };
  for (const Case& c : cases) {
    IniWriteString("B", "v", c.value);
    EXPECT_EQ(IniReadBool("B", "v", c.defaultValue), c.expected) << c.value << " " << c.defaultValue;
  }
  EXPECT_TRUE(IniReadBool("B", "absent", true));
  EXPECT_FALSE(IniReadBool("B", "absent", false));
  EXPECT_EQ(IniReadInteger("B", "absent", -12), -12);
  // Leading digits are not enough here either: the result is the default 5, not 12.
  IniWriteString("B", "n", "12 apples");
  EXPECT_EQ(IniReadInteger("B", "n", 5), 5);
}

TEST_F(IniTest, FinalDropsTheOverride) {
  IniSettingsLoad(folder.dataFolder() + "settings.dat");
  IniWriteString("A", "k", "override");
  // The override was never saved, so after the restart its value could come only from memory that
  // outlived the stop. TearDown stops the core started again here.
  CoreStop();
  CoreStart();
  EXPECT_EQ(IniReadString("A", "k", "none"), "none");
}

class IniBanner : public IniTest {
 protected:
  // The switch must be known when SetUp starts the core, since the version list is logged during
  // that start and the test body only reads it.
  IniBanner() : IniTest({"-ver"}) {}
};

TEST_F(IniBanner, InitLogsItsVersion) {
  std::string log = folder.read("user/Pallwick/results.log");
  EXPECT_NE(log.find("Framework Versions:"), std::string::npos);
  EXPECT_NE(log.find("    fwkIni - Version 1.0\r\n"), std::string::npos) << log;
}

}  // namespace
