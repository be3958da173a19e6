/*
 * Checks the shared helper functions: command-line switches, number and text handling,
 * comma-separated lines, integer arithmetic, sorting and the choice of data folders. Most tests
 * run a table of inputs with expected results and name the failing row. Switches, version values
 * and special folders are process-wide settings replaced through the PlatformTest functions. Tests
 * that change them therefore put back what later steps or tests would otherwise pick up.
 */
#include <gtest/gtest.h>

#include <climits>

#include "fwkUtilities.h"
#include "platform.h"
#include "testSupport.h"

namespace {

// A switch followed by something that is no number does not end the search: "fast" is passed over
// and the second "-sleep" gives 5. When no match has a value that fits 32 bits, the default 7 is
// returned. Switches match without regard to case but only as whole words, so "-sleepy" is another
// switch.
TEST(UtilSwitches, IntegerTakesTheFirstMatchWithAValue) {
  struct Case {
    std::vector<std::string> params;
    int32_t expected;
  } cases[] = {
      {{"-SLEEP", "20"}, 20},
      {{"-sleep", "fast", "-sleep", "5"}, 5},
      {{"-sleep"}, 7},
      {{"-sleep", "99999999999"}, 7},
      {{"-sleep", "-2147483648"}, INT32_MIN},
      {{"-sleepy", "3"}, 7},
      {{}, 7},
  };
  for (const Case& c : cases) {
    PlatformTestSetParams(c.params);
    EXPECT_EQ(UtilParamInteger("-sleep", 7), c.expected) << testing::PrintToString(c.params);
  }
  PlatformTestSetParams({"-Window"});
  EXPECT_TRUE(UtilParamExists("-WINDOW"));
  EXPECT_FALSE(UtilParamExists("-win"));
  // The parameters outlive the test, so they are emptied again.
  PlatformTestSetParams({});
}

// The integer test looks only at the form, so numbers too large for 32 bits pass it. The positive
// test also needs a value from 1 to 2147483647, which rules out "0" and "2147483648". The float
// test takes an optional leading minus and at most one point, and so accepts "-" and "." without
// any digit.
TEST(UtilNumbers, IntegerAndFloatTexts) {
  struct Case {
    const char* text;
    bool integer, positive, real;
  } cases[] = {
      {"-", false, false, true},  {"", false, false, false},      {"1-2", false, false, false},
      {"-12", true, false, true}, {"007", true, true, true},      {"0", true, false, true},
      {"12345678901234567890", true, false, true},                 {"2147483647", true, true, true},
      {"2147483648", true, false, true},                           {"1.5", false, false, true},
      {"-.5", false, false, true}, {"1.2.3", false, false, false}, {"1e5", false, false, false},
      {".", false, false, true},  {"-.", false, false, true},     {"5-", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UtilIsInteger(c.text), c.integer) << c.text;
    EXPECT_EQ(UtilIsPositiveInteger(c.text), c.positive) << c.text;
    EXPECT_EQ(UtilIsFloat(c.text), c.real) << c.text;
  }
}

TEST(UtilStrings, SplitReplacePadAndMonths) {
  // Empty pieces are dropped here, while UtilCSVSplit below keeps them as empty fields.
  EXPECT_EQ(UtilStringSplit(",,a,,b,", ',').strings, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(UtilStringSplit("", ',').strings.empty());
  // The search goes on behind the replaced text: the first two letters become "a" and the third is
  // kept. Looking at the result again would shrink it to a single "a".
  EXPECT_EQ(UtilStringReplace("aaa", "aa", "a"), "aa");
  EXPECT_EQ(UtilStringReplace("a.b.c", ".", "\\"), "a\\b\\c");
  EXPECT_EQ(UtilPadLeft("7", '0', 3), "007");
  EXPECT_EQ(UtilPadLeft("1234", '0', 3), "1234");
  EXPECT_EQ(UtilMonthName(1), "Jan");
  EXPECT_EQ(UtilMonthName(12), "Dec");
  EXPECT_EQ(UtilMonthName(0), "");
  EXPECT_EQ(UtilMonthName(13), "");
  // Has no closing zero, so the length must stop the copy. In the next case a zero comes first and
  // ends the text at "ab".
  const char fixed[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(UtilCharsToString(fixed, 4), "abcd");
  EXPECT_EQ(UtilCharsToString("ab\0cd", 5), "ab");
  // Control characters count as blanks too, so the trailing \x01 goes with the space.
  EXPECT_EQ(UtilTrim(" \t\r\nkey \x01"), "key");
  // The byte above the ASCII range must pass through unchanged.
  EXPECT_EQ(UtilUpperCase("abz\xe9"), "ABZ\xe9");
}

TEST(UtilStrings, QuotedAndFolderOf) {
  EXPECT_EQ(UtilQuoted("a b"), "\"a b\"");
  EXPECT_EQ(UtilQuoted(""), "\"\"");
  // The folder keeps its last separator, whichever slash it is, so a file name can be appended
  // directly. A path without a separator gives an empty folder.
  const std::pair<const char*, const char*> folders[] = {
      {"Data\\Models\\box.ms3d", "Data\\Models\\"}, {"a/b/c.txt", "a/b/"}, {"mixed\\x/y", "mixed\\x/"},
      {"plain.txt", ""}, {"", ""}, {"\\", "\\"},
  };
  for (const auto& [path, folder] : folders) EXPECT_EQ(UtilFolderOf(path), folder) << path;
}

TEST(UtilStrings, FormatFillsEachPlaceInOrder) {
  EXPECT_EQ(UtilFormat("Object \"{}\" in {}.", {"OK", "a.vmc"}), "Object \"OK\" in a.vmc.");
  EXPECT_EQ(UtilFormat("{} and {}", {"only"}), "only and ");    // no argument left: nothing
  EXPECT_EQ(UtilFormat("none", {"spare"}), "none");             // spare arguments are dropped
  EXPECT_EQ(UtilFormat("{}", {"{}"}), "{}");                     // arguments are not read again
  EXPECT_EQ(UtilFormat("a { b }", {}), "a { b }");
}

// Quotes protect commas and line breaks, and a doubled quote stands for one. A bare line feed
// inside quotes comes out as carriage return and line feed. Text between a closing quote and the
// next comma is dropped. A quote left open makes the call fail, but the fields completed before it
// remain.
TEST(UtilStrings, CommaSeparatedFields) {
  struct Case {
    std::string line;
    bool ok;
    std::vector<std::string> fields;
  } cases[] = {
      {"a,b", true, {"a", "b"}},
      {"", true, {""}},
      {"a,", true, {"a", ""}},
      {"\"x,y\",z", true, {"x,y", "z"}},
      {"\"say \"\"hi\"\"\"", true, {"say \"hi\""}},
      {"\"a\nb\"", true, {"a\r\nb"}},
      {"\"q\"junk,next", true, {"q", "next"}},
      {"\"q\"junk", true, {"q"}},
      {"one,\"open", false, {"one"}},
      {",,", true, {"", "", ""}},
  };
  for (const Case& c : cases) {
    utilArrayString fields;
    EXPECT_EQ(UtilCSVSplit(c.line, fields), c.ok) << c.line;
    EXPECT_EQ(fields.strings, c.fields) << c.line;
  }
}

TEST(UtilNumbers, InterpolateClampAndColours) {
  EXPECT_EQ(UtilInterpolate(0, 100, 1000, 2000, 1500), 50);
  EXPECT_EQ(UtilInterpolate(100, 0, 0, 10, 5), 50);
  // The range from 4 to 4 is empty; the first value comes back and nothing is divided by zero.
  EXPECT_EQ(UtilInterpolate(3, 9, 4, 4, 100), 3);
  // Products past 32 bits wrap as the fades always did, without undefined behaviour.
  EXPECT_EQ(UtilInterpolate(0, 100000, 0, 100000, 50000),
            static_cast<int32_t>(static_cast<uint32_t>(100000u * 50000u)) / 100000);
  // The distance between the two values wraps to -1, and INT32_MIN plus -1 wraps to INT32_MAX, so
  // the end value is still reached.
  EXPECT_EQ(UtilInterpolate(INT32_MIN, INT32_MAX, 0, 1, 1), INT32_MAX);
  // With the larger limit given first, 15 still comes out as 10.
  EXPECT_EQ(UtilClamp(15, 10, 0), 10);
  EXPECT_EQ(UtilClamp(-5, 0, 10), 0);
  EXPECT_EQ(UtilClamp(5, 0, 10), 5);
  // The lowest and the third byte change places; the second and the highest stay.
  EXPECT_EQ(UtilColorSwapRB(0x04030201u), 0x04010203u);
}

TEST(UtilSorts, BubbleAndShellSorts) {
  // The order is by unsigned byte: capitals come before small letters and \xff after both.
  std::vector<std::string> strings = {"b", "A", "a", "B", "\xff", "c"};
  UtilArrayStringSortAscending(strings, 4);  // only the first four take part
  EXPECT_EQ(strings, (std::vector<std::string>{"A", "B", "a", "b", "\xff", "c"}));
  UtilArrayStringSortDescending(strings, 6);
  EXPECT_EQ(strings, (std::vector<std::string>{"\xff", "c", "b", "a", "B", "A"}));

  int objects[4];
  std::vector<utilSortPair> pairs = {{3, &objects[0]}, {-1, &objects[1]}, {3, &objects[2]}, {0, &objects[3]}};
  // The pair and record sorts take the highest index, 3 for four entries, where the string sorts
  // above take a count.
  UtilSortPairsAscending(pairs, 3);
  EXPECT_EQ(pairs[0].object, &objects[1]);
  EXPECT_EQ(pairs[1].object, &objects[3]);
  EXPECT_EQ(pairs[2].object, &objects[0]);  // equal keys keep their order
  EXPECT_EQ(pairs[3].object, &objects[2]);
  UtilSortPairsDescending(pairs, 3);
  EXPECT_EQ(pairs[0].key, 3);
  EXPECT_EQ(pairs[3].key, -1);

  std::vector<utilSortRecordString> records;
  // Gives each number from 0 to 999 once, in scattered order. The keys are compared as text, so
  // "10" belongs before "2".
  for (int i = 0; i < 1000; ++i) records.push_back({std::to_string((i * 7919) % 1000), i});
  UtilSortRecordsString(records, static_cast<int32_t>(records.size()) - 1);
  for (size_t i = 1; i < records.size(); ++i) EXPECT_LE(records[i - 1].key, records[i].key);
  std::vector<utilSortRecordString> two = {{"b", 0}, {"a", 1}};
  UtilSortRecordsString(two, 0);  // highest index 0: nothing to sort
  EXPECT_EQ(two[0].key, "b");
}

// A per-user folder that cannot be made (a file stands where it would go)
// falls back to the executable's folder and says so once on standard error.
TEST(UtilFolders, AFolderThatCannotBeMadeIsToldOnce) {
  TestFolder folder;
  folder.write("user/Pallwick", "a file, not a folder");
  // The capture spans both calls, so comparing it with a single message shows that the second call
  // stayed silent.
  testing::internal::CaptureStderr();
  EXPECT_EQ(UtilUserDataFolder(), folder.game());
  EXPECT_EQ(UtilUserDataFolder(), folder.game());
  std::string told = testing::internal::GetCapturedStderr();
  EXPECT_EQ(told, "Unable to create the per-user data folder \"" + folder.user() + "Pallwick\\\"; using \"" +
                      folder.game() + "\".\n");
}

// The usual place is a folder named after the product inside the local application data, with the
// company as an extra level when it has a name. Without a product name, with the switch, or
// without a local data folder, the executable's folder is used. Version values and parameters are
// put back after each step, so each fallback has a single cause.
TEST(UtilFolders, PerUserFolderAndFallbacks) {
  TestFolder folder;
  EXPECT_EQ(UtilAppFolder(), folder.game());
  EXPECT_EQ(UtilUserDataFolder(), folder.user() + "Pallwick\\");
  EXPECT_TRUE(PlatformDirectoryExists(folder.user() + "Pallwick"));

  PlatformTestSetVersionValue("CompanyName", "Studio");
  EXPECT_EQ(UtilUserDataFolder(), folder.user() + "Studio\\Pallwick\\");
  EXPECT_TRUE(PlatformDirectoryExists(folder.user() + "Studio/Pallwick"));
  PlatformTestSetVersionValue("CompanyName", "");

  PlatformTestSetVersionValue("ProductName", "");
  EXPECT_EQ(UtilUserDataFolder(), folder.game());
  PlatformTestSetVersionValue("ProductName", "Pallwick");

  PlatformTestSetParams({"-USERDATAINAPP"});
  EXPECT_EQ(UtilUserDataFolder(), folder.game());
  PlatformTestSetParams({});

  PlatformTestSetFolder(PlatformFolder::LocalAppData, "");
  EXPECT_EQ(UtilUserDataFolder(), folder.game());

  EXPECT_EQ(UtilDesktopFolder(), folder.root() + "/desktop/");
  EXPECT_EQ(UtilPicturesFolder(), folder.root() + "/pictures/");
  PlatformTestSetFolder(PlatformFolder::Pictures, "");
  EXPECT_EQ(UtilPicturesFolder(), "");
  // Either slash at the end counts as present. An empty path stays empty, since adding a slash
  // would turn it into the root folder.
  EXPECT_EQ(UtilPathAddSlash("C:\\"), "C:\\");
  EXPECT_EQ(UtilPathAddSlash("/x/"), "/x/");
  EXPECT_EQ(UtilPathAddSlash("a"), "a\\");
  EXPECT_EQ(UtilPathAddSlash(""), "");
  EXPECT_EQ(UtilRegistryValueFind("System\\CurrentControlSet", "OEMName"), "");
}

}  // namespace
