#include <gtest/gtest.h>


#include "fwkDataFile.h"
#include "fwkLog.h"
#include "testSupport.h"

namespace {

std::string logText(const TestFolder& folder) { return FileText(folder.dataFolder() + "results.log"); }

TEST(Log, NoFileWhenNothingIsLogged) {
  TestFolder folder;
  folder.write("user/Pallwick/results.log", "last run");
  CoreStart();
  CoreStop();
  EXPECT_FALSE(folder.exists("user/Pallwick/results.log"));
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
  LogTraceEnd("Stray");
  LogWrite("after");
  CoreStop();
  std::string text = logText(folder);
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
  folder.write("other/.keep", "");
  LogWrite("there");
  CoreStop();
  EXPECT_NE(FileText(folder.root() + "/desktop/results.log").find("here\r\n"), std::string::npos);
  EXPECT_NE(FileText(folder.root() + "/other/second.log").find("there\r\n"), std::string::npos);
}

}  // namespace
