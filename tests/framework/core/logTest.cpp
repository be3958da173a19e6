/*
 * Checks what the log writes to its file and to standard error, byte for byte. There is no
 * fixture, so each test that starts the core creates its TestFolder first, with any switches, then
 * calls CoreStart, logs, and calls CoreStop. The file comes into being only when there is
 * something to write, and its header precedes the first line.
 */
#include <gtest/gtest.h>


#include "fwkDataFile.h"
#include "fwkLog.h"
#include "testSupport.h"

namespace {

// Reads only the default place. Tests that move or rename the log must build the path themselves.
std::string logText(const TestFolder& folder) { return FileText(folder.dataFolder() + "results.log"); }

TEST(Log, NoFileWhenNothingIsLogged) {
  TestFolder folder;
  // Stands for a log left by an earlier run. It must be gone afterwards even though this run
  // writes nothing.
  folder.write("user/Pallwick/results.log", "last run");
  CoreStart();
  CoreStop();
  EXPECT_FALSE(folder.exists("user/Pallwick/results.log"));
}

// Control characters in logged text (names read from damaged files) are
// written as \xNN, so that no text can break a line or forge another.
TEST(Log, ControlCharactersAreEscaped) {
  // The text with a zero byte is given its length of 8, because a plain literal would end at that
  // byte and leave just "nul".
  const struct {
    std::string text, written;
  } cases[] = {
      {"plain text", "plain text"},
      {"two\r\nlines", "two\\x0D\\x0Alines"},
      {"forged\nError: fake", "forged\\x0AError: fake"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"tab\tand\x7f\x1b", "tab\\x09and\\x7F\\x1B"},
      {"Bin\\Rooms\\caf\xc3\xa9", "Bin\\Rooms\\caf\xc3\xa9"},  // backslashes and UTF-8 stay
  };
  for (const auto& c : cases) EXPECT_EQ(LogEscape(c.text), c.written) << c.written;
  TestFolder folder;
  CoreStart();
  LogError("Unable to open \"a\r\nError: b\".");
  CoreStop();
  // Only the end is compared because the header with its changing date comes first. The sole real
  // line end is the one the log adds itself.
  EXPECT_TRUE(logText(folder).ends_with("Error: Unable to open \"a\\x0D\\x0AError: b\".\r\n")) << logText(folder);
}

// A log that cannot be written says so once on standard error.
TEST(Log, AnUnwritableLogIsToldOnce) {
  TestFolder folder;
  CoreStart();
  LogFolderSet(folder.root() + "/no such folder");
  testing::internal::CaptureStderr();
  // The first write reports the failure and the second stays silent, so the captured text is
  // exactly one line.
  LogWrite("one");
  LogWrite("two");
  std::string told = testing::internal::GetCapturedStderr();
  CoreStop();
  EXPECT_EQ(told, "Unable to write the log file \"" + folder.root() + "/no such folder\\results.log\".\n");
}

TEST(Log, HeaderThenLinesWithCrLf) {
  TestFolder folder;
  CoreStart();
  LogWrite("First - one");
  LogError("Second - two");
  CoreStop();
  std::string text = logText(folder);
  std::string start = "Application \"" + folder.game() + "pallwick\" started on ";
  std::string rest = "\r\nParameters:\r\n    (None)\r\nFirst - one\r\nError: Second - two\r\n";
  // Both checks are fatal because the cut below subtracts these lengths from the text size, and an
  // unsigned result would wrap if the text were too short.
  ASSERT_TRUE(text.starts_with(start)) << text;
  ASSERT_TRUE(text.ends_with(rest)) << text;
  // The start text is the date, " at " and the time.
  std::string when = text.substr(start.size(), text.size() - start.size() - rest.size());
  EXPECT_NE(when.find(" at "), std::string::npos) << when;
  EXPECT_EQ(when.find_first_not_of("0123456789/: at"), std::string::npos) << when;
}

TEST(Log, ParametersAndStartInfo) {
  TestFolder folder({"-startinfo", "-sleep", "5"});
  CoreStart();
  std::string text = logText(folder);
  CoreStop();
  // Nothing is logged by the test itself: the switch alone makes the header appear, with each
  // parameter on a line of its own.
  EXPECT_NE(text.find("Parameters:\r\n    -startinfo\r\n    -sleep\r\n    5\r\n"), std::string::npos) << text;
}

TEST(Log, TraceIndentsNestedPairs) {
  TestFolder folder({"-trace"});
  CoreStart();
  LogTraceBegin("Outer");
  LogTraceBegin("Inner");
  LogTrace("work");
  LogTraceEnd("Inner");
  LogTraceEnd("Outer");
  // An end without a begin is still written but must not push the depth below zero, so this line
  // and the next start at the margin.
  LogTraceEnd("Stray");
  LogWrite("after");
  CoreStop();
  std::string text = logText(folder);
  // Every open pair adds two blanks: Outer stands at 0, Inner at 2 and the work line at 4, and
  // each end line matches its begin.
  EXPECT_NE(text.find("OuterBegin\r\n  InnerBegin\r\n    work\r\n  InnerEnd\r\nOuterEnd\r\nStrayEnd\r\nafter\r\n"),
            std::string::npos)
      << text;
}

TEST(Log, TraceLinesNeedTheSwitch) {
  TestFolder folder;
  CoreStart();
  LogTraceBegin("Outer");
  LogTrace("work");
  CoreStop();
  // Without the switch the trace calls do not even cause a header, so no file is made.
  EXPECT_FALSE(folder.exists("user/Pallwick/results.log"));
}

TEST(Log, VersionsListEveryModuleOnceUnderOneHeading) {
  TestFolder folder({"-ver"});
  CoreStart();
  CoreStop();
  std::string text = logText(folder);
  size_t heading = text.find("Framework Versions:\r\n    fwkDataFile - Version 1.0\r\n    fwkLog - Version 1.0\r\n"
                             "    fwkUtilities - Version 1.0\r\n");
  EXPECT_NE(heading, std::string::npos) << text;
  // Searching from one character past the first heading finds a second one, if there is any.
  EXPECT_EQ(text.find("Framework Versions:", heading + 1), std::string::npos);
  EXPECT_EQ(text.find("Application "), 0u);
}

TEST(Log, ToDesktopAndSetters) {
  TestFolder folder({"-logToDesktop"});
  CoreStart();
  LogWrite("here");
  EXPECT_EQ(LogFileNameGet(), "results.log");
  LogFolderSet(folder.root() + "/other");
  LogFileNameSet("second.log");
  // Creates the new folder. The log does not create one itself, so this has to come before the
  // next write.
  folder.write("other/.keep", "");
  LogWrite("there");
  CoreStop();
  EXPECT_NE(FileText(folder.root() + "/desktop/results.log").find("here\r\n"), std::string::npos);
  // The setters affect later lines only: "here" stays in the desktop file and "there" goes to the
  // renamed one.
  EXPECT_NE(FileText(folder.root() + "/other/second.log").find("there\r\n"), std::string::npos);
}

}  // namespace
